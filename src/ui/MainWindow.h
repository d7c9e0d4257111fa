// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/BackgroundAnalysis.h"
#include "log/TextLog.h"
#include "playback/Player.h"
#include "recording/Recording.h"
#include "recording/Sidetone.h"
#include "settings/Settings.h"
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
class TargetView;
}

namespace ui {

class KeyboardKey;
class KeyMenu;
class LogDocument;
class MenuShortcuts;
class PlaybackChain;
class PracticeSession;
class SoundRateMenu;

// The details under "Open error": which device was tried and why it did not
// open, in words that say what to do about it.
std::string OpenFailureDetails(const std::string& device, std::error_code reason,
                               const std::string& settingsFile);

// The program's one window: it builds the menus and controls, connects the
// user's commands to the recording and to the objects that do the rest of
// the work (the log as a document, the playback chain, the practice
// session), and shows the log and the status. All of it lives on the GUI
// thread; other threads reach it through its event queue.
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

    // The Log menu's work: the box's text from and to files and sound files.
    LogDocument& Document() const { return *document_; }
    // The Practice menu's work: the drill, its attempt and its score.
    PracticeSession& Practice() const { return *practice_; }

    // The Key menu: what the next recording hears, and how a keyer keys.
    KeyMenu* KeyChoice() const { return keyMenu_; }
    // The rate Export Sound writes at.
    SoundRateMenu* SoundRateChoice() const { return soundRateMenu_; }
    const recording::KeySetup& KeySetup() const;

    // The session library's writer, when the program keeps one.
    sessions::SessionJournal* Journal() const { return journal_.get(); }

    // The playback's placement: where each log time sounds (for benchmarks).
    const playback::Player& Playback() const;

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
    // The objects that do the work behind the menus.
    void BuildWork();
    void ConnectCommands();
    // The port list's tooltips name the device each entry opens and whether
    // it is there now.
    void ShowSelectedDevice();
    void ShowPortDevices();
    std::string PortDeviceText(int index) const;

    // Settings: read once while the window is made, written once when it is
    // hidden at shutdown.
    void LoadSettings();
    void SaveSettings();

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

    // The box's text was replaced or cleared: the attempt is all of it, and
    // the contacts of a keyer's recording start again with it.
    void BoxReplaced();
    // The Key menu and the keyboard as a key.
    void BuildKey();
    void KeySetupChanged();
    void ListenToKeyboard(bool listen);

    // Playback of the box, or of a log of its own (a drill's target): a
    // recording under way stops first.
    void StartPlayOf(std::unique_ptr<keylog::TextLog> log);
    void PlayingChanged(bool playing);

    const Services services_;
    MenuShortcuts* shortcuts_ = nullptr; // owned by the window
    settings::Settings settings_;        // in the settings folder
    // The continuous tone: the monitor's, started and stopped by the key
    // watcher itself, and the one StartTone(kContinuous) holds. Declared
    // before the recording, which uses it, so it outlives the recording.
    recording::Sidetone sidetone_;
    // Every recording is kept in the session library as it is keyed, when
    // the program has one; the journal outlives the recording that feeds it.
    std::unique_ptr<sessions::SessionJournal> journal_;
    KeyChangeFanOut keyChanges_;
    recording::Recording recording_;
    std::string recordingDevice_;             // the device the recording under way opened
    std::unique_ptr<TextBoxLines> boxLines_;  // the box's lines, for the playback
    std::unique_ptr<PlaybackChain> playback_; // playing exactly while Play's chain runs
    std::unique_ptr<LogDocument> document_;   // the Log menu's work
    PracticeSession* practice_ = nullptr;     // owned by the window
    analysisview::AnalysisWindow* analysisWindow_ = nullptr;
    historyview::HistoryWindow* historyWindow_ = nullptr;
    background::BackgroundTask* sessionLoad_ = nullptr; // a session's log read for the box

    KeyMenu* keyMenu_ = nullptr;             // owned by the window
    SoundRateMenu* soundRateMenu_ = nullptr; // owned by the Log menu
    // While the box holds a keyer's recording: the contacts the keyer took,
    // for the analysis of how the paddles were worked.
    std::optional<analysisview::PaddleKeying> paddleKeying_;
    std::unique_ptr<KeyboardKey> keyboardKey_; // while the keyboard records
};

} // namespace ui
