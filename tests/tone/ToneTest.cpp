// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/ToneScheduler.h"
#include "support/CaptureOutput.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using testing_support::CaptureOutput;

// Allocates a whole block, then shrinks it to the length SynthesizeBuffer reports.
std::vector<std::uint8_t> Buffer(int index) {
    std::vector<std::uint8_t> block(tone::kBlockBytes);
    block.resize(static_cast<std::size_t>(tone::SynthesizeBuffer(index, block.data())));
    return block;
}

// Attack, then sustain cycles for `sustain` samples, then release.
std::vector<std::uint8_t> ExpectedTone(std::size_t sustain) {
    // The attack is Buffer(0) and the release is Buffer(7), so the result is sustain + 23 samples
    // long. The sustain repeats buffer 1 from its start and ends wherever sustain stops.
    std::vector<std::uint8_t> samples = Buffer(0);
    const std::vector<std::uint8_t> cycle = Buffer(1);
    for (std::size_t i = 0; i < sustain; ++i)
        samples.push_back(cycle[i % cycle.size()]);
    const std::vector<std::uint8_t> release = Buffer(7);
    samples.insert(samples.end(), release.begin(), release.end());
    return samples;
}

// The program's tone through the mixer, rendered by the test.
class ToneTest : public ::testing::Test {
protected:
    timing::SteadyClock Clock;
    audio::ToneScheduler Device{tone::Shape(), Clock};
    CaptureOutput Capture{Device, CaptureOutput::Pace::Manual};
};

// duration is in ms; samples is the whole tone's expected length, attack and release included.
struct TimedCase {
    std::int32_t duration;
    std::size_t samples;
};

class TimedToneTest : public ToneTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedToneTest, PlaysAttackWholeCyclesAndReleaseAndEndsByItself) {
    const TimedCase& c = GetParam();
    const audio::ToneId played = Device.Place(audio::ToneScheduler::kNextSample,
                                              tone::PlanTimed(c.duration).SustainSamples());
    // Running 1000 samples past the tone's length lets its release finish, so the tone must have
    // left the scheduler by itself.
    Capture.Advance(c.samples + 1000);
    // For example, 10 ms gives 83 samples: 11 of attack, 60 of sustain (six whole cycles) and 12
    // of release. 1 ms and 2 ms give 23 samples, attack and release alone.
    EXPECT_EQ(Capture.Samples(played), ExpectedTone(c.samples - 23));
    EXPECT_EQ(Capture.Samples(played).size(), c.samples);
    EXPECT_EQ(tone::TimedToneSamples(c.duration), static_cast<std::int64_t>(c.samples));
    EXPECT_EQ(Device.ActiveTones(), 0);
}

INSTANTIATE_TEST_SUITE_P(Durations, TimedToneTest,
                         ::testing::Values(TimedCase{1, 23}, TimedCase{2, 23}, TimedCase{3, 33},
                                           TimedCase{10, 83}, TimedCase{14, 123},
                                           TimedCase{60, 483}, TimedCase{100, 803},
                                           TimedCase{1000, 8003}),
                         [](const auto& info) {
                             // This names each instance after its duration, such as "10ms".
                             return std::to_string(info.param.duration) + "ms";
                         });

TEST(TimedTonePlanTest, LongTonesDoNotOverflow) {
    // Each row gives a duration and the sustainRepeats and remainder PlanTimed must return for it.
    // The last row uses the largest int32 duration.
    struct Row {
        std::int32_t duration;
        std::int64_t repeats;
        std::uint32_t remainder;
    };
    for (const Row& row : {Row{268435, 21474, 60}, Row{268436, 21474, 70}, Row{3600000, 287999, 80},
                           Row{INT32_MAX, 171798691, 60}}) {
        const tone::TimedPlan plan = tone::PlanTimed(row.duration);
        EXPECT_EQ(plan.sustainRepeats, row.repeats) << row.duration;
        EXPECT_EQ(plan.remainder, row.remainder) << row.duration;
    }
}

TEST_F(ToneTest, ContinuousToneStoppedBeforeItStartsPlaysAttackAndRelease) {
    const audio::ToneId held =
        Device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
    // The stop comes before any sample is rendered, yet the tone still plays its full attack and
    // release with no sustain: 23 samples.
    Device.Stop(held);
    Capture.Advance(1000);
    EXPECT_EQ(Capture.Samples(held), ExpectedTone(0));
}

// Wherever the stop falls, the release starts within one cycle (10 samples)
// of it, and the tone is its attack, whole cycles and release.
TEST_F(ToneTest, ContinuousToneReleasesWithinTenSamplesOfTheStop) {
    // The stop points fall at the attack's end (11, 12), on either side of a cycle boundary (20,
    // 21), and after long holds.
    for (int stopAfter : {11, 12, 20, 21, 80, 555, 8000}) {
        const audio::ToneId held =
            Device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
        // The tone's first sample renders here, so stopAfter counts from that sample.
        Capture.Advance(1); // starts here
        Capture.Advance(stopAfter - 1);
        Device.Stop(held);
        Capture.Advance(100);
        const std::vector<std::uint8_t> played = Capture.Samples(held);
        ASSERT_GE(played.size(), 23u);
        EXPECT_EQ((played.size() - 23) % 10, 0u) << stopAfter;
        EXPECT_EQ(played, ExpectedTone(played.size() - 23)) << stopAfter;
        // The release is the last 12 samples, so this is the index where it begins. For example, a
        // stop at 12 allows only a 10-sample sustain, which puts the release at 21, nine samples
        // after the stop.
        const auto releaseAt = static_cast<int>(played.size()) - 12;
        EXPECT_GE(releaseAt, stopAfter) << "nothing is cut short";
        EXPECT_LE(releaseAt - stopAfter, 10) << "no tail after the key opens";
    }
}

} // namespace
