// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/BackgroundAnalysis.h"
#include "log/TextLog.h"
#include "playback/Player.h"
#include "practice/Drill.h"
#include "recording/Recording.h"
#include "recording/Sidetone.h"
#include "settings/SettingsFile.h"
#include "timing/Timers.h"
#include "ui/KeyChangeFanOut.h"
#include "ui/Services.h"
#include "ui/TextBoxLines.h"
#include "ui/WindowBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace analysisview {
class AnalysisWindow;
}

namespace historyview {
class HistoryWindow;
}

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

class KeyboardKey;
class KeyMenu;
class SoundRateMenu;
class MenuShortcuts;

// The details under "Open error": which device was tried and why it did not
// open, in words that say what to do about it.
std::string OpenFailureDetails(const std::string& device, std::error_code reason,
                               const std::string& settingsFile);

// The program's one window: a view that turns the user's commands into calls
// on the recording and the player, and shows the log and the status. All of
// it lives on the GUI thread; other threads reach it through its event queue.
class MainWindow : public WindowBase {
    Q_OBJECT
public:
    MainWindow(QWidget* parent, const Services& services);
    ~MainWindow() override;

    void UpdateStatus();

    // Tone control: a continuous tone (tone::kContinuous) until StopTone(),
    // or a timed tone of a number of milliseconds that ends by itself, each
    // from the next sample the output plays. While a continuous tone is
    // held, StartTone does nothing.
    void StartTone(std::int32_t durationMs);
    void StopTone();

    // The window's controls and menu items, built from its layout.
    QMenuBar* mainMenu = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* openPortAction = nullptr;
    QAction* playAction = nullptr;
    QAction* closeSeparator = nullptr;
    QAction* closePortAction = nullptr;
    QAction* exitSeparator = nullptr;
    QAction* exitAction = nullptr;
    QMenu* editMenu = nullptr;
    QAction* copyAction = nullptr;
    QAction* selectAllAction = nullptr;
    QAction* deleteAllAction = nullptr;
    QMenu* logMenu = nullptr;
    QAction* openLogAction = nullptr;
    QAction* saveLogAsAction = nullptr;
    QAction* exportSoundAction = nullptr;
    QAction* importSoundAction = nullptr;
    QAction* analysisSeparator = nullptr;
    QAction* analysisAction = nullptr;
    QAction* historyAction = nullptr;
    QMenu* practiceMenu = nullptr;
    QAction* newDrillAction = nullptr;
    QAction* againAction = nullptr;
    QAction* scoreAction = nullptr;
    QFrame* controlPanel = nullptr;
    QComboBox* portList = nullptr;
    QCheckBox* monitorCheck = nullptr;
    QPushButton* openPortButton = nullptr;
    QPushButton* playButton = nullptr;
    QLabel* statusLabel = nullptr;
    practiceview::TargetView* targetView = nullptr; // shown while a drill is on
    QPlainTextEdit* logText = nullptr;

    // The user's commands, as the menu items and buttons give them.
    void OpenPort();
    void ClosePort();
    void Play();
    void Exit();
    void Copy();
    void SelectAll();
    void DeleteAll();
    void MonitorToggled();
    // The Log menu's: the box's text from a file (asking first when it has
    // changed since it was last opened or saved), to a file, and its
    // playback to a sound file.
    void OpenLog();
    void SaveLogAs();
    void ExportSound();
    void ImportSound();
    // Shows the analysis window, made the first time; it follows the box.
    void ShowAnalysis();
    // The analysis window, once shown (owned by this window).
    analysisview::AnalysisWindow* Analysis() const { return analysisWindow_; }
    // Shows the session history, made the first time (or says there is no
    // library); a session opened there comes into the box, asking first
    // when the box changed, as Open does.
    void ShowHistory();
    historyview::HistoryWindow* History() const { return historyWindow_; }
    void OpenSession(std::int64_t id);

    // The Practice menu's: a drill chosen in a dialog, the last one again,
    // and the attempt scored now. While a drill is on, its text stands
    // above the log, coloured as the attempt is scored beside the GUI
    // thread; the attempt is the box's lines from where the first
    // recording of the drill began (all of them until one does).
    void NewDrill();
    void DrillAgain();
    void ScoreNow();
    // Starts a drill as if chosen in the dialog.
    void StartDrill(const practice::Drill& drill);
    const std::optional<practice::Drill>& CurrentDrill() const { return drill_; }
    int AttemptFirstLine() const { return attemptFirstLine_; }
    // The score window, once a score was shown (owned by this window).
    practiceview::ScoreWindow* Score() const { return scoreWindow_; }
    // Scores shown so far, live or in the score window.
    int ScoresShown() const { return scoresShown_; }
    // Plays the text of the drill ideally at the sender's measured speed,
    // or the attempt last scored, through the player.
    void HearTarget();
    void HearAttempt();

    // The Key menu: what the next recording hears, and how a keyer keys.
    KeyMenu* KeyChoice() const { return keyMenu_; }
    // The rate Export Sound writes at.
    SoundRateMenu* SoundRateChoice() const { return soundRateMenu_; }
    const recording::KeySetup& KeySetup() const;

    // The session library's writer, when the program keeps one.
    sessions::SessionJournal* Journal() const { return journal_.get(); }

    // The playback's placement: where each log time sounds (for benchmarks).
    const playback::Player& Playback() const { return player_; }

    // The keying log as lines.
    TextBoxLines Lines() const { return TextBoxLines(*logText); }

protected:
    void HandleEvent(const WindowEvent& event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A wider window shows more of the device in the status line.
    void resizeEvent(QResizeEvent* event) override;
    void HiddenAtShutdown() override;

private:
    void BuildLayout();
    void BuildMenu();
    void ConnectCommands();
    // The port list's tooltips name the device each entry opens and whether
    // it is there now.
    void ShowSelectedDevice();
    void ShowPortDevices();
    std::string PortDeviceText(int index) const;
    std::string SettingsFilePath() const;

    // Settings: read once while the window is made, written once when it is
    // hidden at shutdown.
    void LoadSettings();
    void SaveSettings();

    // Files: the folder the dialogs open in (the last one used, kept in the
    // settings), and whether the box's text may be replaced.
    std::string DialogFolder() const;
    void RememberFolderOf(const std::string& path);
    bool MayReplaceLog();
    // Puts text into the box; false when a long one was cancelled (the box as it was).
    bool LoadIntoBox(const std::string& path, const std::string& text);

    // Recording: ends the recording and the tone held.
    void StopRecording();
    // What the library's writer has to say, in the status line once.
    void ShowNotice(const std::string& notice);
    void ShowNoticeText();
    enum class StatusState { Idle, Recording, Playing };
    StatusState CurrentStatusState() const;
    std::string notice_; // shown in the status line while the status stays noticeState_
    StatusState noticeState_ = StatusState::Idle;
    std::string failureNotice_; // the library's last word on why it cannot be written
    void LogKeyChange(bool down, std::uint32_t elapsedMs);

    // Practice: the settings of the last drill, the attempt's text, and a
    // score started beside the GUI thread and put in place when done.
    void OpenDrillDialog(const std::string& weakest);
    static std::string WeakestCharacters(const std::string& library, const std::string& log);
    void LoadPracticeSettings();
    void SavePracticeSettings();
    void BuildPractice();
    void AttemptChanged();
    // The Key menu and the keyboard as a key.
    void BuildKey();
    void KeySetupChanged();
    void ListenToKeyboard(bool listen);
    void LoadKeySettings();
    void SaveKeySettings();
    void ScoreLive();
    void StartScoring(bool withChart);
    std::string AttemptText() const;
    void ShowScored(std::shared_ptr<const practiceview::ScoredAttempt> scored);
    void ShowScoreWindow(std::shared_ptr<const practiceview::ScoredAttempt> scored);
    // The box's text was replaced or cleared: the attempt is all of it.
    void AttemptRestarts();
    void RecordingStarted();

    // Playback: the player places the log's tones ahead of time; a chain of
    // steps, each set off by a one-shot timer that posts PlayStepDue, lets
    // it walk on. It plays the box, or a log of its own (a drill's target).
    void StartPlay();
    void StartPlayOf(std::unique_ptr<keylog::TextLog> log);
    void StopPlay();
    void PlayStep();
    // A restart, Stop and the window's end drop the step still pending, so
    // two chains never run side by side.
    void CancelPendingStep();

    const Services services_;
    MenuShortcuts* shortcuts_ = nullptr; // owned by the window
    std::unique_ptr<settings::SettingsFile> settingsFile_;
    // The continuous tone: the monitor's, started and stopped by the key
    // watcher itself, and the one StartTone(kContinuous) holds. Declared
    // before the recording, which uses it, so it outlives the recording.
    recording::Sidetone sidetone_;
    // Every recording is kept in the session library as it is keyed, when
    // the program has one; the journal outlives the recording that feeds it.
    std::unique_ptr<sessions::SessionJournal> journal_;
    KeyChangeFanOut keyChanges_;
    recording::Recording recording_;
    playback::Player player_; // playing exactly while Play's chain runs
    // The timer of the step still to come, or none; and how many steps of
    // earlier chains are already posted and must be passed over.
    timing::TimerId stepTimer_ = timing::kNoTimer;
    int staleSteps_ = 0;
    std::string recordingDevice_; // the device the recording under way opened
    std::string lastFolder_;
    bool lastFolderChanged_ = false; // written to the settings only then
    analysisview::AnalysisWindow* analysisWindow_ = nullptr;
    historyview::HistoryWindow* historyWindow_ = nullptr;
    background::BackgroundTask* sessionLoad_ = nullptr; // a session's log read for the box
    std::unique_ptr<keylog::TextLog> playedLog_; // what Play plays instead of the box, or none

    std::optional<practice::Drill> drill_;            // the drill on, or none
    std::optional<practice::DrillRecipe> lastRecipe_; // for Again and the dialog
    bool practiceSettingsChanged_ = false;            // [practice] written only then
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

    KeyMenu* keyMenu_ = nullptr;             // owned by the window
    SoundRateMenu* soundRateMenu_ = nullptr; // owned by the Log menu
    // While the box holds a keyer's recording: the contacts the keyer took,
    // for the analysis of how the paddles were worked.
    std::optional<analysisview::PaddleKeying> paddleKeying_;
    bool keySettingsChanged_ = false;          // [key] written only then
    std::unique_ptr<KeyboardKey> keyboardKey_; // while the keyboard records
};

} // namespace ui
