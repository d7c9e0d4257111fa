// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// Playback against a mix clock and timers that move only with the test:
// every tone is checked to the sample.
class PlaybackTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        UseManualAudio();
    }

    void ExpectIdle(ui::MainWindow& window) {
        EXPECT_EQ(window.statusLabel->text(), "Not opened");
        EXPECT_TRUE(window.openPortAction->isEnabled());
        EXPECT_TRUE(window.monitorCheck->isEnabled());
        EXPECT_TRUE(Timers.pendingDelays().empty());
        EXPECT_EQ(Timers.tightTimingRequests(), 0);
    }

    // Renders and runs the timers a millisecond at a time, but lets the
    // window handle its steps only every stallMs: a window held up that long.
    void PlayStalled(std::int64_t totalMs, std::int64_t stallMs) {
        for (std::int64_t t = 1; t <= totalMs; ++t) {
            Capture.AdvanceMs(1);
            Timers.advance(1);
            if (t % stallMs == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }
};

const std::vector<HeardTone> kSampleLogTones = {
    IntervalTone(501, 552),   IntervalTone(602, 652),   IntervalTone(702, 754),
    IntervalTone(804, 855),   IntervalTone(1102, 1152), IntervalTone(1202, 1355),
    IntervalTone(1403, 1455),
};

TEST_F(PlaybackTest, SampleLogSoundsEveryIntervalAtItsSampleAndEndsAtTheLastLine) {
    ui::MainWindow& window = CreateWindow();
    Press(window.logText, Qt::Key_F2);
    EXPECT_EQ(window.statusLabel->text(), "Playing");
    EXPECT_FALSE(window.openPortAction->isEnabled());
    EXPECT_FALSE(window.monitorCheck->isEnabled());
    EXPECT_EQ(Timers.tightTimingRequests(), 1);
    EXPECT_EQ(window.Playback().SampleOf(0) - Audio.ClockSample(),
              playback::Player::kStartLatencyMs * 8);

    EXPECT_EQ(PlayToTheEnd(), 1455) << "ends when the last line falls due";
    ExpectIdle(window);
    EXPECT_EQ(Heard(), kSampleLogTones);
    EXPECT_EQ(Audio.LateStarts(), 0u);
}

struct LogCase {
    const char* name;
    const char* log;
    std::int64_t endsAtMs; // 0: within Play
    std::vector<HeardTone> tones;
};

class PlaybackLogTest : public PlaybackTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(PlaybackLogTest, PlaysTheLogAndEnds) {
    const LogCase& c = GetParam();
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText(QString::fromLatin1(c.log));
    window.playAction->trigger();
    EXPECT_EQ(PlayToTheEnd(), c.endsAtMs);
    ExpectIdle(window);
    EXPECT_EQ(Heard(), c.tones);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, PlaybackLogTest,
    ::testing::Values(
        LogCase{"Empty", "", 0, {}}, LogCase{"AllLinesDueAtOnce", "0\t1\n-5\t0\n", 0, {}},
        LogCase{"NoLineInTheFormat", "remark\n501 1\n", 0, {}},
        LogCase{"LastLineKeyDownSoundsNothing", "0\t0\n100\t1\n", 100, {}},
        LogCase{"FirstLineDownAtZeroSoundsAtOnce", "0\t1\n60\t0\n", 60, {IntervalTone(0, 60)}},
        LogCase{"BlankLineSilencesItsInterval",
                "0\t1\n\n100\t0\n200\t1\n260\t0\n",
                260,
                {IntervalTone(200, 260)}},
        LogCase{"TwoDownLinesGiveTwoTones",
                "0\t1\n40\t1\n100\t0\n",
                100,
                {IntervalTone(0, 40), IntervalTone(40, 100)}},
        LogCase{"ALaterLineHoldsBackTheLinesAfterIt",
                "0\t1\n300\t0\n100\t1\n200\t0\n400\t1\n450\t0\n",
                450,
                {IntervalTone(0, 300), IntervalTone(400, 450)}},
        LogCase{"AnIntervalLongerThanTheLookaheadPlaysWhole",
                "0\t0\n100\t1\n5000\t0\n",
                5000,
                {IntervalTone(100, 5000)}}),
    [](const auto& info) { return std::string(info.param.name); });

// The tones are placed ahead of time: a window that handles its steps
// late, by less than the lookahead, moves no tone and drops none.
TEST_F(PlaybackTest, AStallShorterThanTheLookaheadChangesNoOnset) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    PlayStalled(2000, playback::Player::kLookaheadMs - playback::Player::kMinStepMs - 10);
    ExpectIdle(window);
    EXPECT_EQ(Heard(), kSampleLogTones);
    EXPECT_EQ(Audio.LateStarts(), 0u);
}

// Held up longer than that, an interval that has ended by the time the walk
// reaches it is dropped rather than stacked on the tones after it; one under
// way sounds at once and whole; none sounds twice.
TEST_F(PlaybackTest, ALongerStallDropsOnlyIntervalsThatHaveEnded) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    PlayStalled(3000, 700); // steps are handled at 700, 1400, 2100 ms
    ExpectIdle(window);
    // At 700 the intervals from 501 and 602 have ended, the ones up to 1152
    // are ahead; at 1400 the one from 1202 has ended.
    EXPECT_EQ(Heard(),
              (std::vector<HeardTone>{IntervalTone(702, 754), IntervalTone(804, 855),
                                      IntervalTone(1102, 1152), IntervalTone(1403, 1455)}));
    EXPECT_EQ(Audio.LateStarts(), 0u);
}

TEST_F(PlaybackTest, RestartCancelsThePlacedTonesAndDropsThePendingStep) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    Step(Timers.pendingDelays().front());
    ASSERT_EQ(window.Playback().TonesPlaced(), 1u) << "the first tone is placed ahead";
    ASSERT_LT(window.Playback().ElapsedMs(), 501);
    window.playButton->click();
    EXPECT_EQ(Timers.pendingDelays().size(), 1u) << "one chain only";
    EXPECT_EQ(Timers.tightTimingRequests(), 1);
    EXPECT_EQ(window.statusLabel->text(), "Playing");
    PlayToTheEnd();
    // The first run's tones that had not started never sound; the second
    // run plays the whole log.
    EXPECT_EQ(Heard(), kSampleLogTones);
}

TEST_F(PlaybackTest, AStepPostedBeforeARestartIsPassedOver) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    const std::uint32_t first = Timers.pendingDelays().front();
    Capture.AdvanceMs(first);
    Timers.advance(first); // fires and posts, not yet delivered
    window.playAction->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Timers.pendingDelays(), std::vector<std::uint32_t>{first});
}

TEST_F(PlaybackTest, StopDuringAToneLetsItEndAndCancelsTheTonesPlacedAfterIt) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    while (window.Playback().ElapsedMs() + Timers.pendingDelays().front() < 540)
        Step(Timers.pendingDelays().front());
    const auto rest = static_cast<std::uint32_t>(540 - window.Playback().ElapsedMs());
    Capture.AdvanceMs(rest); // inside the first tone, which sounds from 521 to 572
    Timers.advance(rest);
    QCoreApplication::processEvents();
    ASSERT_FALSE(Capture.Tones().empty());
    Press(window.logText, Qt::Key_F4);
    ExpectIdle(window);
    EXPECT_EQ(Heard(), std::vector<HeardTone>{IntervalTone(501, 552)});
}

TEST_F(PlaybackTest, DeleteAllEndsPlaybackAtTheNextStepAndSilencesWhatWasReadAhead) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    Step(Timers.pendingDelays().front());
    ASSERT_EQ(window.Playback().TonesPlaced(), 1u);
    Press(window.logText, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(window.statusLabel->text(), "Playing");
    Step(Timers.pendingDelays().front());
    ExpectIdle(window);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(PlaybackTest, LinesEditedAheadOfTheWalkAreReadAsItReachesThem) {
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText("0\t0\n1000\t1\n1100\t0\n");
    window.playAction->trigger(); // walks up to the line at 1000, not yet in view
    window.logText->setPlainText("0\t0\n1000\t1\n1200\t0\n");
    PlayToTheEnd();
    EXPECT_EQ(Heard(), std::vector<HeardTone>{IntervalTone(1000, 1200)});
}

TEST_F(PlaybackTest, PlayWhileRecordingEndsTheRecordingFirst) {
    ui::MainWindow& window = CreateWindow();
    Press(window.logText, Qt::Key_F5);
    ASSERT_EQ(window.statusLabel->text(), "Recording");
    Press(window.logText, Qt::Key_F2);
    EXPECT_EQ(Serial.OpenLines(1), 0) << "the port is closed";
    EXPECT_EQ(window.statusLabel->text(), "Playing");
    EXPECT_EQ(Timers.tightTimingRequests(), 1);
}

TEST_F(PlaybackTest, OpenButtonStillRecordsDuringPlayback) {
    ui::MainWindow& window = CreateWindow();
    window.playAction->trigger();
    const std::vector<std::uint32_t> pending = Timers.pendingDelays();
    Press(window.logText, Qt::Key_F5); // the menu item is disabled: nothing
    EXPECT_EQ(Serial.OpenLines(1), 0);
    window.openPortButton->click();
    EXPECT_EQ(Serial.OpenLines(1), 1);
    EXPECT_EQ(window.statusLabel->text(), "Recording");
    EXPECT_EQ(Timers.pendingDelays(), pending) << "playback goes on";
    EXPECT_EQ(Timers.tightTimingRequests(), 2);
    window.closePortAction->trigger();
    ExpectIdle(window);
}

TEST_F(PlaybackTest, WindowGoingAwayTakesItsPendingStepAndPlacedTonesAlong) {
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText("0\t1\n300\t0\n");
    window.playAction->trigger();
    ASSERT_FALSE(Timers.pendingDelays().empty());
    DestroyWindow();
    EXPECT_TRUE(Timers.pendingDelays().empty());
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    Capture.AdvanceMs(500);
    EXPECT_TRUE(Capture.Tones().empty()) << "a tone placed but not started never sounds";
}

} // namespace
