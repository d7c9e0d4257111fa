// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/TextLog.h"
#include "practice/Drill.h"
#include "settings/Settings.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QPlainTextEdit;
class QTimer;

namespace background {
class BackgroundTask;
}

namespace practiceview {
class LiveScoring;
class ScoreWindow;
class TargetView;
struct ScoredAttempt;
} // namespace practiceview

namespace ui {

class MessageBoxes;
class WindowBase;

// Practice: a drill's text above the log, coloured as the attempt is scored
// beside the GUI thread, and the score in a window of its own when the
// recording stops or the user asks for it. The attempt is the box's lines
// from where the first recording of the drill began (all of them until one
// does). All on the GUI thread.
class PracticeSession final : public QObject {
public:
    // What the session works with: the window (which it grows to make room
    // for the target, and over which its dialog and score window open), the
    // log's box, the target's view, the boxes that tell the user, the session
    // library (empty: none), whether a recording is under way, and the
    // player of a log of its own.
    struct Parts {
        WindowBase& window;
        QPlainTextEdit& box;
        practiceview::TargetView& target;
        MessageBoxes& messages;
        std::string libraryPath;
        std::function<bool()> recording;
        std::function<void(std::unique_ptr<keylog::TextLog>)> play;
    };

    explicit PracticeSession(const Parts& parts); // a child of the window

    // The Practice menu's: a drill chosen in a dialog, the last one again,
    // and the attempt scored now.
    void NewDrill();
    void Again();
    void ScoreNow();
    // Starts a drill as if chosen in the dialog.
    void Start(const practice::Drill& drill);
    // Plays the text of the drill ideally at the sender's measured speed,
    // or the attempt last scored.
    void HearTarget();
    void HearAttempt();

    // What the window tells it: the box's text was replaced or cleared (the
    // attempt is all of it), a recording started, a recording ended (the
    // attempt's score shows, if it has lines).
    void AttemptRestarts();
    void RecordingStarted();
    void RecordingEnded();

    const std::optional<practice::Drill>& Drill() const { return drill_; }
    int AttemptFirstLine() const { return attemptFirstLine_; }
    // The score window, once a score was shown (a child of the window).
    practiceview::ScoreWindow* Score() const { return scoreWindow_; }
    // Scores shown so far, live or in the score window.
    int ScoresShown() const { return scoresShown_; }

    // The last drill's settings: what the file lacks defaults to a new
    // recipe's; an unknown kind means no drill was chosen.
    static settings::PracticeSection StoredDefaults();
    void Restore(const settings::PracticeSection& stored);
    // Written only once a drill was chosen.
    std::optional<settings::PracticeSection> ToSave() const;

private:
    void OpenDrillDialog(const std::string& weakest);
    void AttemptChanged();
    void ScoreLive();
    void StartScoring(bool withChart);
    std::string AttemptText() const;
    void ShowScored(std::shared_ptr<const practiceview::ScoredAttempt> scored);
    void ShowScoreWindow(std::shared_ptr<const practiceview::ScoredAttempt> scored);

    WindowBase& window_;
    QPlainTextEdit& box_;
    practiceview::TargetView& target_;
    MessageBoxes& messages_;
    const std::string libraryPath_;
    const std::function<bool()> recording_;
    const std::function<void(std::unique_ptr<keylog::TextLog>)> play_;

    std::optional<practice::Drill> drill_;            // the drill on, or none
    std::optional<practice::DrillRecipe> lastRecipe_; // for Again and the dialog
    bool settingsChanged_ = false;                    // [practice] written only then
    int attemptFirstLine_ = 0;
    bool attemptRecorded_ = false; // a recording began since the drill did
    bool attemptChanged_ = false;  // since the last score started
    bool scoreWanted_ = false;     // the score window waits for a score of the attempt
    int scoresShown_ = 0;
    std::shared_ptr<const practiceview::ScoredAttempt> lastScored_;
    practiceview::LiveScoring* liveScoring_ = nullptr;
    background::BackgroundTask* drillLookup_ = nullptr; // the weakest characters, for the dialog
    QTimer* liveTimer_ = nullptr;
    practiceview::ScoreWindow* scoreWindow_ = nullptr;
};

} // namespace ui
