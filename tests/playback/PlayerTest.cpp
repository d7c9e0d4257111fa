// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The player without any window: a log of plain strings, the tone scheduler
// rendered by hand, and a manual clock.
#include "playback/Player.h"
#include "log/LogSource.h"
#include "support/CaptureOutput.h"
#include "support/ManualTimers.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testing_support::CaptureOutput;

// Serves lines from a vector through LogSource. The index must lie in [0, Count()).
class StringLog final : public keylog::LogSource {
public:
    std::vector<std::string> lines;
    int Count() const override { return static_cast<int>(lines.size()); }
    std::string Line(int index) const override { return lines[static_cast<std::size_t>(index)]; }
};

// Members are built in declaration order: Tones takes Clock, Capture renders Tones, and Play
// schedules on Tones and Clock. Reordering them would hand one member another that is not yet
// constructed.
class PlayerTest : public ::testing::Test {
protected:
    // Where each placed tone started, counted from log time 0, and its length.
    std::vector<std::pair<std::int64_t, std::size_t>> Heard() {
        // Start offsets are in samples from the sample of log time 0, at 8 samples per millisecond
        // as the expected values show (250 ms gives 2000).
        std::vector<std::pair<std::int64_t, std::size_t>> heard;
        for (audio::ToneId tone : Capture.Tones())
            heard.emplace_back(Capture.FirstSample(tone) - Play.SampleOf(0),
                               Capture.Samples(tone).size());
        return heard;
    }
    // The sample count tone::TimedToneSamples gives for a key-down of ms milliseconds.
    static std::size_t Length(std::int32_t ms) {
        return static_cast<std::size_t>(tone::TimedToneSamples(ms));
    }

    testing_support::ManualTimers Clock;
    audio::ToneScheduler Tones{tone::Shape(), Clock};
    CaptureOutput Capture{Tones, CaptureOutput::Pace::Manual};
    playback::Player Play{Tones, Clock};
    StringLog Log;
};

TEST_F(PlayerTest, EveryKeyDownIntervalSoundsOnceAtItsLogTime) {
    // The key-down intervals are 0–100, 250–310 and 400–450. The third is followed by "not a
    // line", so only two tones are placed.
    Log.lines = {"0\t1", "100\t0", "250\t1", "310\t0", "400\t1", "not a line", "450\t0"};
    Play.Start();
    const playback::Player::Step first = Play.Walk(Log);
    EXPECT_FALSE(first.finished);
    EXPECT_EQ(Play.TonesPlaced(), 2u) << "the whole log lies in the lookahead";
    Capture.AdvanceMs(100);
    Play.Walk(Log); // an early step places nothing twice
    Capture.AdvanceMs(1000);
    EXPECT_EQ(Heard(), (std::vector<std::pair<std::int64_t, std::size_t>>{{0, Length(100)},
                                                                          {250 * 8, Length(60)}}))
        << "the line not in the format silences the interval after it";
    EXPECT_TRUE(Play.Walk(Log).finished);
}

TEST_F(PlayerTest, LinesBeyondTheLookaheadWaitForALaterStep) {
    Log.lines = {"0\t1", "50\t0", "2000\t1", "2100\t0"};
    Play.Start();
    const playback::Player::Step step = Play.Walk(Log);
    ASSERT_FALSE(step.finished);
    EXPECT_EQ(Play.TonesPlaced(), 1u);
    // The next step falls kLookaheadMs before the 2000 ms line, when that line enters the
    // lookahead window.
    EXPECT_EQ(step.nextInMs, 2000u - playback::Player::kLookaheadMs);
    Capture.AdvanceMs(step.nextInMs);
    Play.Walk(Log);
    EXPECT_EQ(Play.TonesPlaced(), 2u);
    Capture.AdvanceMs(1000);
    EXPECT_EQ(Heard().back(), (std::pair<std::int64_t, std::size_t>{2000 * 8, Length(100)}));
}

TEST_F(PlayerTest, StopLetsTheSoundingToneFinishAndCancelsTheRest) {
    Log.lines = {"0\t1", "200\t0", "300\t1", "400\t0"};
    Play.Start();
    Play.Walk(Log);
    // Brings the capture to log time 100, inside the first tone (0–200) and before the second
    // (300).
    Capture.Advance(Play.SampleOf(100) - Tones.ClockSample());
    Play.Stop();
    Capture.AdvanceMs(1000);
    // Only the first tone is heard, at its full length. The 300 ms tone was placed but cancelled
    // by Stop.
    EXPECT_EQ(Heard(), (std::vector<std::pair<std::int64_t, std::size_t>>{{0, Length(200)}}));
    EXPECT_TRUE(Play.Walk(Log).finished);
}

} // namespace
