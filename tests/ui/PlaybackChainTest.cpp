// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The playback chain without a window: a log of plain strings for the box,
// the tone scheduler rendered by hand, a manual clock, and posted steps
// delivered when the test says.
#include "ui/PlaybackChain.h"
#include "log/TextLog.h"
#include "support/CaptureOutput.h"
#include "support/ManualTimers.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::CaptureOutput;

// A LogSource backed by a vector, so tests set lines directly. Line does no bounds check; callers
// stay below Count.
class StringLog final : public keylog::LogSource {
public:
    std::vector<std::string> lines;
    int Count() const override { return static_cast<int>(lines.size()); }
    std::string Line(int index) const override { return lines[static_cast<std::size_t>(index)]; }
};

// The chain is built on the scheduler, the manual timers and the string log as its default source.
// Posting a step only increments Posted; each change of playing state is appended to Changes.
class PlaybackChainTest : public ::testing::Test {
protected:
    std::unique_ptr<ui::PlaybackChain> MakeChain() {
        return std::make_unique<ui::PlaybackChain>(
            Tones, Timers, Box, [this] { ++Posted; },
            [this](bool playing) { Changes.push_back(playing); });
    }

    // Moves the clocks to the next timer and delivers what it posted.
    void StepOn() {
        // StepOn needs a pending timer. It first renders the mix up to that timer's delay, so
        // tones placed for that moment are already heard, then fires the timer.
        ASSERT_FALSE(Timers.pendingDelays().empty());
        const std::uint32_t delay = Timers.pendingDelays().front();
        Capture.AdvanceMs(delay);
        Timers.advance(delay);
        // Each post is delivered as one Step call, as the event loop would.
        for (; Posted > 0; --Posted)
            Chain->Step();
    }

    // The length of every tone heard, in the order they started.
    std::vector<std::size_t> Lengths() {
        // Another 1000 ms is rendered so that tones still sounding finish before their lengths are
        // read.
        Capture.AdvanceMs(1000);
        std::vector<std::size_t> lengths;
        for (audio::ToneId tone : Capture.Tones())
            lengths.push_back(Capture.Samples(tone).size());
        return lengths;
    }
    static std::size_t Length(std::int32_t ms) {
        return static_cast<std::size_t>(tone::TimedToneSamples(ms));
    }

    testing_support::ManualTimers Timers;
    audio::ToneScheduler Tones{tone::Shape(), Timers};
    // Manual pace: the mix clock moves only through AdvanceMs.
    CaptureOutput Capture{Tones, CaptureOutput::Pace::Manual};
    StringLog Box;
    int Posted = 0;
    std::vector<bool> Changes;
    // Declared last, so the chain is built after everything it refers to and destroyed before it.
    std::unique_ptr<ui::PlaybackChain> Chain = MakeChain();
};

// Two intervals, 0 to 100 and 2000 to 2150, give tones of 100 and 150 ms. Tight timing is
// requested once at Start and released at the end. The 100-step cap keeps a chain that never ends
// from hanging the test.
TEST_F(PlaybackChainTest, PlaysTheBoxStepByStepToItsEnd) {
    Box.lines = {"0\t1", "100\t0", "2000\t1", "2150\t0"};
    Chain->Start();
    EXPECT_TRUE(Chain->Playing());
    EXPECT_EQ(Timers.tightTimingRequests(), 1);
    EXPECT_EQ(Changes, std::vector<bool>{true});
    for (int i = 0; i < 100 && Chain->Playing(); ++i)
        StepOn();
    EXPECT_FALSE(Chain->Playing());
    EXPECT_EQ(Changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    EXPECT_TRUE(Timers.pendingDelays().empty());
    EXPECT_EQ(Lengths(), (std::vector<std::size_t>{Length(100), Length(150)}));
}

// The timer fires and its step is posted but not yet run; Start is then called again. The stale
// step is delivered by hand and Posted is cleared. Afterwards only one timer is pending, and tight
// timing is counted once.
TEST_F(PlaybackChainTest, ARestartPassesOverTheStepTheEarlierChainPosted) {
    Box.lines = {"0\t1", "50\t0", "2000\t1", "2100\t0", "4000\t1", "4100\t0"};
    Chain->Start();
    const std::uint32_t delay = Timers.pendingDelays().front();
    Capture.AdvanceMs(delay);
    Timers.advance(delay); // fired: its step is posted, not yet run
    ASSERT_EQ(Posted, 1);
    Chain->Start();
    Chain->Step(); // the earlier chain's
    Posted = 0;
    EXPECT_EQ(Timers.pendingDelays().size(), 1u)
        << "one chain walks on: the restart's own first step or the one posted";
    EXPECT_EQ(Timers.tightTimingRequests(), 1) << "asked for once while playing";
    for (int i = 0; i < 100 && Chain->Playing(); ++i)
        StepOn();
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
}

// Start with its own TextLog plays that log instead of Box. After 400 ms of mix, Stop cancels the
// pending timer, releases timing and reports false. Only the 300 ms interval sounds; the one at
// 3000 is never placed.
TEST_F(PlaybackChainTest, ALogOfItsOwnPlaysInsteadOfTheBoxUntilStopped) {
    Box.lines = {"0\t1", "100\t0"};
    Chain->Start(std::make_unique<keylog::TextLog>("0\t1\n300\t0\n3000\t1\n3100\t0\n"));
    Capture.AdvanceMs(400);
    Chain->Stop();
    EXPECT_FALSE(Chain->Playing());
    EXPECT_TRUE(Timers.pendingDelays().empty()) << "the pending step is dropped";
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    EXPECT_EQ(Changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(Lengths(), std::vector<std::size_t>{Length(300)})
        << "the own log's first interval, and none placed beyond the stop";
    // Play again: the box once more.
    Chain->Start();
    for (int i = 0; i < 100 && Chain->Playing(); ++i)
        StepOn();
    EXPECT_EQ(Lengths().back(), Length(100));
}

// Destroying a playing chain cancels its timer and releases tight timing. It does not call the
// change callback, so Changes holds only the starting true.
TEST_F(PlaybackChainTest, EndingWhilePlayingGivesBackTheTimingAndTheTimer) {
    Box.lines = {"0\t1", "100\t0", "5000\t1", "5100\t0"};
    Chain->Start();
    ASSERT_FALSE(Timers.pendingDelays().empty());
    Chain.reset();
    EXPECT_TRUE(Timers.pendingDelays().empty());
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    EXPECT_EQ(Changes, std::vector<bool>{true}) << "nothing is told of an end at teardown";
}

} // namespace
