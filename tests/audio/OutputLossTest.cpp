// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/OutputWatchdog.h"
#include "support/CaptureOutput.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits, with a limit so a hang fails the test instead of stopping it.
template <class Done> bool Await(Done done) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    return done();
}

struct LossCase {
    const char* name;
    bool streamSaysStopped; // or it just stops rendering
};

// The output dies mid-tone (a sound server killed, a card pulled): the
// tones in flight end, later tones are silent, and the mix clock runs on.
class OutputLossTest : public ::testing::TestWithParam<LossCase> {
protected:
    timing::SteadyClock Clock;
    audio::ToneScheduler Device{tone::Shape(), Clock};
    testing_support::CaptureOutput Capture{Device};
};

TEST_P(OutputLossTest, TonesInFlightEndAndLaterTonesAreSilent) {
    const bool streamSaysStopped = GetParam().streamSaysStopped;
    audio::OutputWatchdog watchdog(
        Device, [&] { return !(streamSaysStopped && !Capture.Running()); }, 200ms, 10ms);

    const audio::ToneId minute =
        Device.Place(audio::ToneScheduler::kNextSample, tone::PlanTimed(60'000).SustainSamples());
    const audio::ToneId held =
        Device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
    ASSERT_TRUE(
        Await([&] { return Capture.FirstSample(minute) >= 0 && Capture.FirstSample(held) >= 0; }));

    Capture.Fail();
    ASSERT_TRUE(Await([&] { return watchdog.OutputLost(); })) << "a dead output goes unnoticed";
    EXPECT_EQ(Device.ActiveTones(), 0);
    EXPECT_FALSE(Device.HasWork());
    Device.Stop(held); // the key opens later: nothing to do, nothing breaks

    EXPECT_EQ(Device.Place(audio::ToneScheduler::kNextSample, 800), audio::kNoTone);
    EXPECT_EQ(Device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld),
              audio::kNoTone);
    const std::int64_t clock = Device.ClockSample();
    std::this_thread::sleep_for(20ms);
    EXPECT_GT(Device.ClockSample(), clock) << "the clock runs on, so playback ends on time";
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputLossTest,
                         ::testing::Values(LossCase{"StreamSaysItStopped", true},
                                           LossCase{"RendersJustStop", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output resting while no tone is placed is not a lost output, nor is
// one that renders while a tone waits for its start far ahead.
TEST(OutputWatchdogTest, IdleOrWaitingOutputIsNotTakenForLost) {
    timing::SteadyClock clock;
    audio::ToneScheduler device{tone::Shape(), clock};
    testing_support::CaptureOutput capture{device};
    // The limit leaves room for a loaded machine to hold the renders up.
    audio::OutputWatchdog watchdog(
        device, [] { return true; }, 1s, 5ms);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(watchdog.OutputLost());
    device.Place(device.EarliestStart() + 8000 * 10, 100);
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(watchdog.OutputLost());
    EXPECT_EQ(device.ActiveTones(), 1);
}

} // namespace
