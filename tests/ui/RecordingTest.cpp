#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPort = 1;

// A continuous tone as played: attack, whole sustain cycles, release.
bool IsContinuousTone(std::size_t samples) {
    return samples >= 23 && (samples - 23) % 10 == 0;
}

class RecordingTest : public MainWindowFixture {
protected:
    ui::MainWindow& StartRecording() {
        ui::MainWindow& form = CreateWindow();
        form.logText->clear();
        Press(form.logText, Qt::Key_F5);
        EXPECT_EQ(form.statusLabel->text(), "Recording");
        return form;
    }

    std::vector<std::string> Log() {
        std::vector<std::string> lines;
        for (int i = 0; i < Form->Lines().Count(); ++i)
            lines.push_back(Form->Lines().Line(i));
        return lines;
    }
};

TEST_F(RecordingTest, PressAndReleaseWithTheMonitorLogTwoLinesAndSoundATone) {
    StartRecording();
    EXPECT_TRUE(Serial.Dtr(kPort));
    EXPECT_EQ(Timers.heldPeriods(), 1);
    Key(kPort, true);
    EXPECT_TRUE(Audio.HasWork()) << "the sidetone sounds while the key is down";
    Timers.advance(80);
    Key(kPort, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"0\t1", "80\t0"}));
    const std::vector<std::size_t> tones = ToneLengths();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_TRUE(IsContinuousTone(tones[0])) << tones[0];
    Form->closePortAction->trigger();
    EXPECT_EQ(Timers.heldPeriods(), 0);
    EXPECT_EQ(Form->statusLabel->text(), "Not opened");
    EXPECT_FALSE(Serial.Dtr(kPort));
}

// The key watcher starts and stops the sidetone itself: a window busy
// elsewhere (here: not handling its events at all) delays neither edge.
TEST_F(RecordingTest, TheSidetoneFollowsTheKeyWithoutWaitingForTheWindow) {
    StartRecording();
    const auto awaitWithoutEvents = [](auto done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };
    Serial.AwaitChangesTaken(kPort);
    Serial.SetDsr(kPort, true);
    ASSERT_TRUE(awaitWithoutEvents([&] { return Capture.Tones().size() == 1; }));
    Serial.AwaitChangesTaken(kPort);
    Serial.SetDsr(kPort, false);
    ASSERT_TRUE(awaitWithoutEvents([&] { return !Audio.HasWork(); }));
    EXPECT_EQ(Form->Lines().Count(), 0) << "the window has not heard of either change yet";
    ProcessEventsUntil([&] { return Form->Lines().Count() == 2; });
    EXPECT_TRUE(IsContinuousTone(Capture.Samples(Capture.Tones()[0]).size()));
}

TEST_F(RecordingTest, WithoutTheMonitorKeyChangesAreOnlyLogged) {
    ui::MainWindow& form = StartRecording();
    form.monitorCheck->setChecked(false);
    Key(kPort, true);
    Timers.advance(30);
    Key(kPort, false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"0\t1", "30\t0"}));
    EXPECT_TRUE(ToneLengths().empty());
}

TEST_F(RecordingTest, UntickingWhileHeldSilencesAndTickingAgainWaitsForTheNextPress) {
    ui::MainWindow& form = StartRecording();
    Key(kPort, true);
    form.monitorCheck->setChecked(false);
    const std::vector<std::size_t> stopped = ToneLengths(); // returns once it has ended
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_TRUE(IsContinuousTone(stopped[0])) << stopped[0];
    form.monitorCheck->setChecked(true);
    EXPECT_FALSE(Audio.HasWork());
    Key(kPort, false);
    Key(kPort, true);
    EXPECT_TRUE(Audio.HasWork());
    form.closePortAction->trigger();
    EXPECT_EQ(ToneLengths().size(), 2u);
}

TEST_F(RecordingTest, StopWhileHeldSilencesAndKeepsTheLog) {
    ui::MainWindow& form = StartRecording();
    Key(kPort, true);
    Press(form.logText, Qt::Key_F4);
    const std::vector<std::size_t> tones = ToneLengths(); // returns once it has ended
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_TRUE(IsContinuousTone(tones[0])) << tones[0];
    EXPECT_EQ(Log(), std::vector<std::string>{"0\t1"});
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_EQ(Timers.heldPeriods(), 0);
}

TEST_F(RecordingTest, OpenWhileRecordingReopensOnceAndReportsEachChangeOnce) {
    ui::MainWindow& form = StartRecording();
    Key(kPort, true);
    Timers.advance(500);
    Press(form.logText, Qt::Key_F5);
    EXPECT_EQ(Serial.OpenLines(kPort), 1);
    EXPECT_EQ(Timers.heldPeriods(), 1) << "requested once";
    Key(kPort, false); // the new recording's first change starts again at 0
    EXPECT_EQ(Log(), (std::vector<std::string>{"0\t1", "0\t0"}));
    form.closePortAction->trigger();
    EXPECT_EQ(Timers.heldPeriods(), 0);
}

TEST_F(RecordingTest, DeleteAllDuringRecordingStartsTheTimesAgain) {
    ui::MainWindow& form = StartRecording();
    Key(kPort, true);
    Timers.advance(700);
    Key(kPort, false);
    Press(form.logText, Qt::Key_E, Qt::ControlModifier);
    Timers.advance(300);
    Key(kPort, true);
    EXPECT_EQ(Log(), std::vector<std::string>{"0\t1"});
}

struct FailedOpen {
    const char* name;
    int selected; // index in the port list
    bool held;    // the port is held by another program
};

class FailedOpenTest : public RecordingTest, public ::testing::WithParamInterface<FailedOpen> {};

TEST_P(FailedOpenTest, ShowsOpenErrorAndRecordsNothing) {
    ui::MainWindow& form = CreateWindow();
    Serial.SetHeldElsewhere(kPort, GetParam().held);
    form.portList->setCurrentIndex(GetParam().selected);
    form.openPortButton->click();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].text, "Open error");
    EXPECT_EQ(Messages.Shown[0].owner, &form);
    EXPECT_EQ(form.statusLabel->text(), "Not opened");
    EXPECT_EQ(Timers.heldPeriods(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedOpenTest,
                         ::testing::Values(FailedOpen{"NoPortSelected", -1, false},
                                           FailedOpen{"PortHeldElsewhere", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordingTest, FailedReopenEndsTheRecordingItReplaced) {
    ui::MainWindow& form = StartRecording();
    Serial.SetHeldElsewhere(2, true);
    form.portList->setCurrentIndex(1);
    Press(form.logText, Qt::Key_F5);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(form.statusLabel->text(), "Not opened");
    EXPECT_EQ(Timers.heldPeriods(), 0) << "the replaced recording's request is returned";
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
}

TEST_F(RecordingTest, KeyChangeArrivingAfterStopIsLoggedButSoundsNothing) {
    ui::MainWindow& form = StartRecording();
    form.closePortAction->trigger();
    form.Events()->KeyChanged(true, 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(Log(), std::vector<std::string>{"40\t1"});
    EXPECT_FALSE(Audio.HasWork());
}

} // namespace

namespace {

TEST_F(RecordingTest, ExitStopsTheRecordingBeforeTheWindowCloses) {
    ui::MainWindow& form = StartRecording();
    Key(kPort, true);
    Press(form.logText, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_EQ(Timers.heldPeriods(), 0);
    EXPECT_TRUE(Dir.Exists("Tappolog.ini"));
    EXPECT_EQ(ToneLengths().size(), 1u) << "the sidetone was stopped and has ended";
}

} // namespace

namespace {

TEST_F(RecordingTest, CloseBoxSavesTheSettingsFirstAndStopsTheRecordingAtDestruction) {
    ui::MainWindow& form = StartRecording();
    form.close(); // the close box: no Exit command runs
    EXPECT_TRUE(Dir.Exists("Tappolog.ini"));
    EXPECT_EQ(Serial.OpenLines(kPort), 1) << "still recording until the window is destroyed";
    DestroyWindow();
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_EQ(Timers.heldPeriods(), 0);
}

} // namespace
