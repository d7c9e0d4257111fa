// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MainWindowFixture.h"

#include "audio/ToneScheduler.h"
#include "tone/ToneSynthesis.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// Port number that every key change here goes through; with index 0 of the port list chosen,
// messages and the status name it fake:COM1, so list index and port number differ by one.
constexpr int kPort = 1;

// The key's tone ended as a held tone ends when the key opens: its attack
// and release when the key opened before it sounded, or else a fade whose
// samples fall to the rest level.
bool EndsAsTheKeyOpens(const std::vector<std::uint8_t>& samples) {
    const tone::ToneShape shape = tone::Shape();
    // A tone stopped before any of its body sounded is exactly the attack samples followed by the
    // release samples, with nothing between them.
    std::vector<std::uint8_t> unsounded = shape.attack;
    unsounded.insert(unsounded.end(), shape.release.begin(), shape.release.end());
    if (samples == unsounded)
        return true;
    constexpr int kFade = audio::ToneScheduler::kFadeSamples;
    // A fade needs more than kFadeSamples samples, so a shorter capture that is not the
    // attack-and-release pair cannot have ended this way.
    if (samples.size() <= static_cast<std::size_t>(kFade))
        return false;
    // Walks the last kFadeSamples samples: sample k may stray from the rest level by at most
    // kAmplitude times the k-th fade gain plus one; for instance, a gain of 0.5 with an amplitude
    // of 100 allows a distance of 51.
    for (int k = 0; k < kFade; ++k) {
        const int level = samples[samples.size() - kFade + static_cast<std::size_t>(k)];
        const float bound =
            tone::kAmplitude * audio::ToneScheduler::kFadeGains[static_cast<std::size_t>(k)] + 1;
        if (std::abs(level - tone::kRestLevel) > bound)
            return false;
    }
    return true;
}

class RecordingTest : public MainWindowFixture {
protected:
    // Creates the window, empties the log box and presses F5 to open the port; because the box
    // starts empty, Log() afterwards holds only the lines this recording adds.
    ui::MainWindow& StartRecording() {
        ui::MainWindow& window = CreateWindow();
        window.logText->clear();
        Press(window.logText, Qt::Key_F5);
        EXPECT_EQ(window.statusLabel->text(), "Recording");
        return window;
    }

    // Reads the lines of whichever window the fixture holds now, one string per line in the form
    // time, tab, key state.
    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        for (int i = 0; i < Window->Lines().Count(); ++i)
            lines.push_back(Window->Lines().Line(i));
        return lines;
    }
};

// Times are milliseconds from the first change of the recording: the key-down logs at 0 and, after
// the fake clock moves 80 ms, the key-up logs at 80; DTR and the single tight-timing request last
// exactly as long as the port is open.
TEST_F(RecordingTest, PressAndReleaseWithTheMonitorLogTwoLinesAndSoundATone) {
    StartRecording();
    EXPECT_TRUE(Serial.Dtr(kPort));
    EXPECT_EQ(Timers.tightTimingRequests(), 1);
    Key(kPort, true);
    EXPECT_TRUE(Audio.HasWork()) << "the sidetone sounds while the key is down";
    Timers.advance(80);
    Key(kPort, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"0\t1", "80\t0"}));
    ASSERT_EQ(ToneLengths().size(), 1u);
    EXPECT_TRUE(EndsAsTheKeyOpens(Capture.Samples(Capture.Tones()[0])));
    Window->closePortAction->trigger();
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    EXPECT_EQ(Window->statusLabel->text(), "Not opened");
    EXPECT_FALSE(Serial.Dtr(kPort));
}

// The key watcher starts and stops the sidetone itself: a window busy
// elsewhere (here: not handling its events at all) delays neither edge.
TEST_F(RecordingTest, TheSidetoneFollowsTheKeyWithoutWaitingForTheWindow) {
    StartRecording();
    // Polls every millisecond on the real clock for up to ten seconds and never runs the Qt event
    // loop, so only work done outside the window's event handling can satisfy it; it returns the
    // final check, so a timeout gives false.
    const auto awaitWithoutEvents = [](auto done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    Serial.AwaitChangesTaken(kPort);
    // DSR carries the key here: raising it is a key-down, lowering it a key-up.
    Serial.SetDsr(kPort, true);
    ASSERT_TRUE(awaitWithoutEvents([&] { return Capture.Tones().size() == 1; }));
    Serial.AwaitChangesTaken(kPort);
    Serial.SetDsr(kPort, false);
    ASSERT_TRUE(awaitWithoutEvents([&] { return !Audio.HasWork(); }));
    // Both edges have already sounded and ended, yet the log is still empty; the two lines arrive
    // only once events are processed.
    EXPECT_EQ(Window->Lines().Count(), 0) << "the window has not heard of either change yet";
    ProcessEventsUntil([&] { return Window->Lines().Count() == 2; });
    EXPECT_TRUE(EndsAsTheKeyOpens(Capture.Samples(Capture.Tones()[0])));
}

// With the monitor unticked, both changes are still logged at 0 and 30 ms, but no tone is
// captured.
TEST_F(RecordingTest, WithoutTheMonitorKeyChangesAreOnlyLogged) {
    ui::MainWindow& window = StartRecording();
    window.monitorCheck->setChecked(false);
    Key(kPort, true);
    Timers.advance(30);
    Key(kPort, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"0\t1", "30\t0"}));
    EXPECT_TRUE(ToneLengths().empty());
}

TEST_F(RecordingTest, UntickingWhileHeldSilencesAndTickingAgainWaitsForTheNextPress) {
    ui::MainWindow& window = StartRecording();
    Key(kPort, true);
    // Unticking while the key is held ends the tone that is sounding; ToneLengths below waits for
    // that end.
    window.monitorCheck->setChecked(false);
    ASSERT_EQ(ToneLengths().size(), 1u); // returns once it has ended
    EXPECT_TRUE(EndsAsTheKeyOpens(Capture.Samples(Capture.Tones()[0])));
    // Ticking again does not restart a tone for the key still held; only the next key-down does,
    // which is why the key is released and pressed once more.
    window.monitorCheck->setChecked(true);
    EXPECT_FALSE(Audio.HasWork());
    Key(kPort, false);
    Key(kPort, true);
    EXPECT_TRUE(Audio.HasWork());
    // Closing the port stops the second tone, so two tone lengths can be counted.
    window.closePortAction->trigger();
    EXPECT_EQ(ToneLengths().size(), 2u);
}

TEST_F(RecordingTest, StopWhileHeldSilencesAndKeepsTheLog) {
    ui::MainWindow& window = StartRecording();
    Key(kPort, true);
    // F4 stops the recording: the held tone ends, the key-down line stays in the box, the port is
    // closed and the timing request is returned.
    Press(window.logText, Qt::Key_F4);
    ASSERT_EQ(ToneLengths().size(), 1u); // returns once it has ended
    EXPECT_TRUE(EndsAsTheKeyOpens(Capture.Samples(Capture.Tones()[0])));
    EXPECT_EQ(Log(), std::vector<std::string>{"0\t1"});
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
}

TEST_F(RecordingTest, OpenWhileRecordingReopensOnceAndReportsEachChangeOnce) {
    ui::MainWindow& window = StartRecording();
    Key(kPort, true);
    Timers.advance(500);
    // F5 during a recording reopens the port: one line stays open, the timing request is not
    // doubled, the box is not cleared, and times restart, so the key-up 500 ms later logs at 0.
    Press(window.logText, Qt::Key_F5);
    EXPECT_EQ(Serial.OpenLines(kPort), 1);
    EXPECT_EQ(Timers.tightTimingRequests(), 1) << "requested once";
    Key(kPort, false); // the new recording's first change starts again at 0
    EXPECT_EQ(Log(), (std::vector<std::string>{"0\t1", "0\t0"}));
    window.closePortAction->trigger();
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
}

TEST_F(RecordingTest, DeleteAllDuringRecordingStartsTheTimesAgain) {
    ui::MainWindow& window = StartRecording();
    Key(kPort, true);
    Timers.advance(700);
    Key(kPort, false);
    // Ctrl+E deletes the whole log; the next key-down, 300 ms later, logs at 0, so times count
    // from the first change after the delete.
    Press(window.logText, Qt::Key_E, Qt::ControlModifier);
    Timers.advance(300);
    Key(kPort, true);
    EXPECT_EQ(Log(), std::vector<std::string>{"0\t1"});
}

// One failed-open case: held, missing and denied are set on kPort, and selected -1 leaves no port
// chosen.
struct FailedOpen {
    const char* name;
    int selected; // index in the port list
    bool held;    // the port is held by another program
    bool missing;
    bool denied;
    const char* details; // how the box's details begin
};

class FailedOpenTest : public RecordingTest, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(FailedOpenTest, ShowsOpenErrorAndRecordsNothing) {
    ui::MainWindow& window = CreateWindow();
    // Each case sets only one fault; held is set before the list index changes, missing and denied
    // after.
    Serial.SetHeldElsewhere(kPort, GetParam().held);
    window.portList->setCurrentIndex(GetParam().selected);
    Serial.SetMissing(kPort, GetParam().missing);
    Serial.SetDenied(kPort, GetParam().denied);
    window.openPortButton->click();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].text, "Open error");
    EXPECT_EQ(Messages.Shown[0].owner, &window);
    // rfind from position 0 matches only at the start, so this checks that the details begin with
    // the expected text.
    EXPECT_EQ(Messages.Shown[0].details.rfind(GetParam().details, 0), 0u)
        << Messages.Shown[0].details;
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpenTest,
    ::testing::Values(
        FailedOpen{"NoPortSelected", -1, false, false, false, "No port is selected."},
        FailedOpen{"PortHeldElsewhere", 0, true, false, false,
                   "Tried fake:COM1: another program is using it."},
        FailedOpen{"DeviceMissing", 0, false, true, false,
                   "Tried fake:COM1: there is no such device. Is the adapter plugged in?"},
        FailedOpen{"NoPermission", 0, false, false, true,
                   "Tried fake:COM1: no permission to open it. Serial devices belong to the "
                   "dialout group: run \"sudo adduser $USER dialout\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, ThePortListShowsEachDeviceAndTheStatusTheOneInUse) {
    ui::MainWindow& window = CreateWindow();
    for (int index = 0; index < window.portList->count(); ++index)
        EXPECT_EQ(window.portList->itemData(index, Qt::ToolTipRole).toString().toStdString(),
                  "fake:COM" + std::to_string(index + 1) + " (not present)");
    // A device that is there: a file stands in for it (looked at, never opened).
    Dir.Write("ttyFAKE", "");
    // Port 3 is mapped to an existing file, and its tooltip appears on list item 2; the Enter
    // event makes the list look again before the tooltips are read.
    testing_support::FakeSerialPorts::Mapping mapping{{3, Dir.Path("ttyFAKE")}};
    Serial.MapDevices(mapping);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(window.portList, &enter);
    EXPECT_EQ(window.portList->itemData(2, Qt::ToolTipRole).toString().toStdString(),
              Dir.Path("ttyFAKE") + " (present)");

    Press(window.logText, Qt::Key_F5);
    EXPECT_EQ(window.statusLabel->toolTip(), "Recording fake:COM1");
    // At a width of 600, the label shows the same full text as its tooltip.
    window.resize(600, window.height());
    EXPECT_EQ(window.statusLabel->text(), "Recording fake:COM1");
    window.closePortAction->trigger();
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
}

TEST_F(RecordingTest, FailedReopenEndsTheRecordingItReplaced) {
    ui::MainWindow& window = StartRecording();
    // Port 2, at list index 1, is held elsewhere, so the reopen fails after the recording on port
    // 1 has been ended.
    Serial.SetHeldElsewhere(2, true);
    window.portList->setCurrentIndex(1);
    Press(window.logText, Qt::Key_F5);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
    EXPECT_EQ(Timers.tightTimingRequests(), 0) << "the replaced recording's request is returned";
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
}

TEST_F(RecordingTest, KeyChangeArrivingAfterStopIsLoggedButSoundsNothing) {
    ui::MainWindow& window = StartRecording();
    window.closePortAction->trigger();
    // A key change delivered straight to the window after the port closed is still logged with its
    // own time, but starts no tone.
    window.Events()->KeyChanged({40, true});
    QCoreApplication::processEvents();
    EXPECT_EQ(Log(), std::vector<std::string>{"40\t1"});
    EXPECT_FALSE(Audio.HasWork());
}

} // namespace

namespace {

TEST_F(RecordingTest, ExitStopsTheRecordingBeforeTheWindowCloses) {
    ui::MainWindow& window = StartRecording();
    Key(kPort, true);
    // Ctrl+W is Exit: the window hides, the port closes, the settings file is written and the held
    // tone ends.
    Press(window.logText, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    EXPECT_TRUE(Dir.Exists("Tappolog.ini"));
    EXPECT_EQ(ToneLengths().size(), 1u) << "the sidetone was stopped and has ended";
}

} // namespace

namespace {

TEST_F(RecordingTest, CloseBoxSavesTheSettingsFirstAndStopsTheRecordingAtDestruction) {
    ui::MainWindow& window = StartRecording();
    // The close box writes the settings at once but leaves the port open; only destroying the
    // window ends the recording.
    window.close(); // the close box: no Exit command runs
    EXPECT_TRUE(Dir.Exists("Tappolog.ini"));
    EXPECT_EQ(Serial.OpenLines(kPort), 1) << "still recording until the window is destroyed";
    DestroyWindow();
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
}

} // namespace
