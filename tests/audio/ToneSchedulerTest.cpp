// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/ToneScheduler.h"
#include "support/CaptureOutput.h"
#include "support/ManualTimers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using testing_support::CaptureOutput;

// A shape whose levels are easy to read in the mix: 127 is the rest level
// (0.0), 255 is 1.0, 191 is 0.5, 63 is -0.5, 159 is 0.25.
tone::ToneShape TestShape() {
    // Two attack samples at full level, a four-sample sustain cycle (0.5, -0.5, -0.5, 0.5) and one
    // release sample at 0.25.
    return tone::ToneShape{{255, 255}, {191, 63, 63, 191}, {159}};
}
// Lengths of TestShape's attack and of one sustain cycle, used to count expected samples; they
// must change whenever the shape does.
constexpr std::int64_t kAttack = 2;
constexpr std::int64_t kCycle = 4;

// The capture runs in manual pace, so a sample is rendered only when a test calls Advance, and
// each test decides exactly where the clock stands.
class ToneSchedulerTest : public ::testing::Test {
protected:
    // Renders straight from the scheduler into a zeroed buffer, so a test sees the summed mix as
    // floats rather than the capture's per-tone levels.
    std::vector<float> Render(int count) {
        std::vector<float> out(static_cast<std::size_t>(count), 0.0f);
        Device.Render(out.data(), count);
        return out;
    }

    // Declaration order is construction order: the scheduler takes the clock and the capture takes
    // the scheduler, so these three members must stay in this order.
    timing::SteadyClock Clock;
    audio::ToneScheduler Device{TestShape(), Clock};
    CaptureOutput Capture{Device, CaptureOutput::Pace::Manual};
};

TEST_F(ToneSchedulerTest, ATimedToneStartsAtItsSampleAndPlaysItsShapeExactly) {
    Capture.Advance(100); // the clock is somewhere, not at 0
    // A start the scheduler can still honour exactly, 37 samples past the earliest one it accepts.
    const std::int64_t at = Device.EarliestStart() + 37;
    const audio::ToneId tone = Device.Place(at, 6);
    ASSERT_NE(tone, audio::kNoTone);
    Capture.Advance(200);
    // The tone was placed before its start was rendered, so it sounds on that very sample and is
    // not late.
    EXPECT_EQ(Capture.FirstSample(tone), at);
    // Six sustain samples are one whole cycle (191 63 63 191) plus the first two of the next (191
    // 63); with two attack samples and one release sample that makes nine.
    EXPECT_EQ(Capture.Samples(tone),
              (std::vector<std::uint8_t>{255, 255, 191, 63, 63, 191, 191, 63, 159}))
        << "attack, sustain cycles cut to the length, release";
    EXPECT_EQ(Device.ActiveTones(), 0) << "a timed tone ends by itself";
    EXPECT_EQ(Device.LateStarts(), 0u);
}

TEST_F(ToneSchedulerTest, SilenceIsZeroAndOverlappingTonesSum) {
    // The rest level 127 maps to 0.0, so a render with no tone gives zeros.
    EXPECT_EQ(Render(4), std::vector<float>(4, 0.0f));
    const std::int64_t at = Device.RenderedSamples(); // no render under way here
    Device.Place(at, 0);                              // 255 255 159
    Device.Place(at + 1, 0);                          //     255 255 159
    // Levels add without clamping: the second sample holds both attacks, 1.0 + 1.0 = 2.0, and the
    // third holds the first release with the second attack, 0.25 + 1.0 = 1.25.
    EXPECT_EQ(Render(6), (std::vector<float>{1.0f, 2.0f, 1.25f, 0.25f, 0.0f, 0.0f}));
}

TEST_F(ToneSchedulerTest, CancellingAGroupSilencesOnlyItsTonesThatHaveNotStarted) {
    const std::uint32_t playback = Device.NewGroup();
    const std::int64_t at = Device.EarliestStart();
    const audio::ToneId sounding = Device.Place(at, 40, playback);
    const audio::ToneId later = Device.Place(at + 100, 4, playback);
    const audio::ToneId other = Device.Place(at + 100, 4, Device.NewGroup());
    // Ten samples in, the tone at the earliest start is sounding, while both tones at at + 100 are
    // still waiting.
    Capture.Advance(10);
    Device.CancelPending(playback);
    Capture.Advance(200);
    // Attack, forty sustain samples and one release sample: 2 + 40 + 1 = 43.
    EXPECT_EQ(Capture.Samples(sounding).size(), static_cast<std::size_t>(kAttack + 40 + 1))
        << "a tone already sounding plays to its end";
    EXPECT_EQ(Capture.FirstSample(later), -1) << "a placed tone cancelled before its start";
    // The cancel names only its own group, so a tone of another group at the same start still
    // plays.
    EXPECT_EQ(Capture.FirstSample(other), at + 100);
}

// The renderer takes the stop at the start of a render; the release begins
// at the next whole cycle after that, and the tone keeps its shape.
TEST_F(ToneSchedulerTest, AHeldToneReleasesAtTheNextWholeCycleAfterTheStop) {
    struct Case {
        int renderedBeforeStop; // samples of the tone played when the stop is taken
        std::size_t sustain;    // sustain samples played in all
    };
    // The sustain played is the number of sustain samples already played, rounded up to a multiple
    // of kCycle: 3 renders leave 1 played, which rounds to 4; 6 leave 4, already whole; 7 leave 5,
    // which rounds to 8; 401 leave 399, which rounds to 400. Stops taken at 0, 1 or 2 samples come
    // within the attack and leave no sustain.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 4}, Case{6, 4}, Case{7, 8},
                          Case{10, 8}, Case{401, 400}}) {
        // A fresh scheduler and capture for each case, so nothing queued or sounding in an earlier
        // case carries over.
        audio::ToneScheduler device{TestShape(), Clock};
        CaptureOutput capture{device, CaptureOutput::Pace::Manual};
        // A held tone sustains until Stop; it has no length of its own.
        const audio::ToneId tone =
            device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
        capture.Advance(c.renderedBeforeStop);
        device.Stop(tone);
        capture.Advance(1000);
        const std::vector<std::uint8_t> played = capture.Samples(tone);
        ASSERT_EQ(played.size(), kAttack + c.sustain + 1) << c.renderedBeforeStop;
        // The last sample played is TestShape's single release level.
        EXPECT_EQ(played.back(), 159);
        // Whole cycles between attack and release: a cut cycle would be
        // shorter, or end on another level.
        const tone::ToneShape shape = TestShape();
        // Builds attack, then whole cycles until the release would fit, then the release; a cut
        // cycle in the played samples would differ in length or content from this.
        std::vector<std::uint8_t> wholeCycles = shape.attack;
        while (wholeCycles.size() < played.size() - shape.release.size())
            wholeCycles.insert(wholeCycles.end(), shape.cycle.begin(), shape.cycle.end());
        wholeCycles.insert(wholeCycles.end(), shape.release.begin(), shape.release.end());
        EXPECT_EQ(played, wholeCycles) << c.renderedBeforeStop;
        if (c.renderedBeforeStop > 0) {
            // Taken only for stops that came after the tone had sounded: the release begins attack
            // plus sustain samples after the tone's first sample, e.g. 2 + 4 = 6 for the stop
            // after 3 samples.
            EXPECT_EQ(device.LatestRelease() - capture.FirstSample(tone),
                      kAttack + static_cast<std::int64_t>(c.sustain));
        }
        // The release starts no later than one cycle after whichever comes later, the stop or the
        // end of the attack: for 3 renders 2 + 4 - 3 = 3, for 401 renders 402 - 401 = 1.
        EXPECT_LE(static_cast<std::int64_t>(kAttack + c.sustain) -
                      std::max<std::int64_t>(c.renderedBeforeStop, kAttack),
                  kCycle)
            << "the release comes within a cycle of the stop";
    }
}

TEST_F(ToneSchedulerTest, AFadedHeldToneFallsFromThePhaseUnderWayAtTheNextSample) {
    // The level each sample would have had, times the fade's gains, from
    // the first sample the stop's render plays; a tone not yet started
    // plays its attack and release as a whole-cycle stop does.
    auto faded = [](std::uint8_t sample, int k) {
        const float gain = audio::ToneScheduler::kFadeGains[static_cast<std::size_t>(k)];
        return static_cast<std::uint8_t>(std::lround(127.0f + (sample - 127.0f) * gain));
    };
    const tone::ToneShape shape = TestShape();
    // 1 fades from inside the attack, 3 and 401 from inside a cycle, and 6 right on a cycle
    // boundary.
    for (const int renderedBeforeStop : {0, 1, 3, 6, 401}) {
        audio::ToneScheduler device{TestShape(), Clock};
        CaptureOutput capture{device, CaptureOutput::Pace::Manual};
        const audio::ToneId tone =
            device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
        capture.Advance(renderedBeforeStop);
        device.Stop(tone, audio::Ending::Fade);
        capture.Advance(1000);
        std::vector<std::uint8_t> expected = shape.attack;
        // Eight samples past the stop cover the fade only while kFadeSamples is at most 8; resize
        // would otherwise pad with zero levels.
        while (static_cast<int>(expected.size()) < renderedBeforeStop + 8)
            expected.insert(expected.end(), shape.cycle.begin(), shape.cycle.end());
        if (renderedBeforeStop == 0) {
            expected.resize(static_cast<std::size_t>(kAttack));
            expected.insert(expected.end(), shape.release.begin(), shape.release.end());
        } else {
            // The played part is kept as it was, then kFadeSamples faded samples follow; a fade
            // has no release sample after it.
            expected.resize(static_cast<std::size_t>(renderedBeforeStop) +
                            audio::ToneScheduler::kFadeSamples);
            for (int k = 0; k < audio::ToneScheduler::kFadeSamples; ++k) {
                auto& sample = expected[static_cast<std::size_t>(renderedBeforeStop + k)];
                sample = faded(sample, k);
            }
            EXPECT_EQ(device.LatestRelease() - capture.FirstSample(tone), renderedBeforeStop)
                << "the fade starts at the first sample after the stop";
        }
        EXPECT_EQ(capture.Samples(tone), expected) << renderedBeforeStop;
        // Each fade, and the stop of a tone that had not started, leaves no tone behind.
        EXPECT_EQ(device.ActiveTones(), 0);
    }
}

TEST_F(ToneSchedulerTest, AStartAlreadyRenderedSoundsAtOnceInFullAndCountsAsLate) {
    // The clock starts where the steady clock had taken it when the output
    // began, so positions are taken relative to it.
    const std::int64_t origin = Device.RenderedSamples();
    Capture.Advance(100);
    // origin + 50 already lies behind the 100 samples rendered.
    const audio::ToneId tone = Device.Place(origin + 50, 4);
    Capture.Advance(100);
    // A start already rendered moves to the first sample of the next render, origin + 100.
    EXPECT_EQ(Capture.FirstSample(tone), origin + 100);
    // The late tone is not shortened: 2 + 4 + 1 = 7 samples.
    EXPECT_EQ(Capture.Samples(tone).size(), static_cast<std::size_t>(kAttack + 4 + 1));
    EXPECT_EQ(Device.LateStarts(), 1u);
}

// While no render takes commands, tones fill the queue up to its reserve;
// the next tone is refused and counted, a stop still goes through, and
// nothing placed is lost or garbled.
TEST_F(ToneSchedulerTest, AFullQueueRefusesTonesButNeverAStop) {
    const audio::ToneId held =
        Device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
    // The place left for tones; the remaining kStopReserve entries are kept for stops.
    const std::size_t room =
        audio::ToneScheduler::kQueueCapacity - audio::ToneScheduler::kStopReserve;
    std::vector<audio::ToneId> placed;
    const std::int64_t at = Device.EarliestStart() + 10;
    // The loop starts at 1 because the held tone already takes one entry, so the held tone plus
    // room - 1 timed tones fill the room exactly.
    for (std::size_t i = 1; i < room; ++i)
        placed.push_back(Device.Place(at + static_cast<std::int64_t>(i), 0));
    EXPECT_EQ(std::count(placed.begin(), placed.end(), audio::kNoTone), 0);
    // The next tone is refused, even one at a start already used.
    EXPECT_EQ(Device.Place(at, 0), audio::kNoTone) << "the queue is full but for the reserve";
    EXPECT_EQ(Device.RefusedTones(), 1u);
    EXPECT_TRUE(Device.Stop(held)) << "stops use the reserve";
    // The queued commands have not been taken by any render yet.
    EXPECT_TRUE(Device.HasWork());

    Capture.Advance(2000);
    // The render takes the held tone and its stop together, so only the attack and the release
    // sound.
    EXPECT_EQ(Capture.Samples(held).size(), static_cast<std::size_t>(kAttack + 1));
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // placed[i] was placed at at + i + 1, since the loop counted from 1.
        ASSERT_EQ(Capture.FirstSample(placed[i]), at + static_cast<std::int64_t>(i) + 1);
        ASSERT_EQ(Capture.Samples(placed[i]), (std::vector<std::uint8_t>{255, 255, 159}));
    }
    EXPECT_NE(Device.Place(audio::ToneScheduler::kNextSample, 0), audio::kNoTone)
        << "room again once taken";
}

TEST_F(ToneSchedulerTest, MoreTonesThanTheTableHoldsAreRefusedAndTheRestPlayRight) {
    // Starts 5000 samples ahead, so no tone begins or ends while the table fills.
    const std::int64_t at = Device.EarliestStart() + 5000;
    for (int i = 0; i < audio::ToneScheduler::kMaxTones + 10; ++i) {
        ASSERT_NE(Device.Place(at + i, 0), audio::kNoTone);
        // A one-sample render every 500 places moves the queued tones into the table, so the
        // refusals come from the table and not from the queue.
        if (i % 500 == 0)
            Capture.Advance(1); // the queue drains; the table fills
    }
    Capture.Advance(1);
    EXPECT_EQ(Device.ActiveTones(), audio::ToneScheduler::kMaxTones);
    // Place returned a tone for all of them; the ten beyond the table are refused only when taken
    // from the queue, and are counted.
    EXPECT_EQ(Device.RefusedTones(), 10u);
    // Long enough for every tone, each three samples long, to start and end.
    Capture.Advance(8000);
    EXPECT_EQ(Device.ActiveTones(), 0);
    EXPECT_EQ(Capture.Tones().size(), static_cast<std::size_t>(audio::ToneScheduler::kMaxTones));
}

TEST(ToneSchedulerClockTest, WithoutAnOutputTonesAreRefusedAndTheClockFollowsItsClock) {
    testing_support::ManualTimers clock;
    // No capture is attached, so this scheduler has no output.
    audio::ToneScheduler silent{TestShape(), clock};
    EXPECT_EQ(silent.Place(audio::ToneScheduler::kNextSample, 100), audio::kNoTone);
    EXPECT_EQ(silent.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld),
              audio::kNoTone);
    EXPECT_FALSE(silent.Stop(audio::kNoTone));
    const std::int64_t before = silent.ClockSample();
    clock.advance(30);
    // The clock gives 8 samples per unit of the manual clock: 30 units make 240 samples.
    EXPECT_EQ(silent.ClockSample() - before, 30 * 8) << "playback timed on it still ends";
    EXPECT_FALSE(silent.HasWork());
}

TEST(ToneSchedulerClockTest, TheSampleLeavingAtATimeFollowsThePublishedTiming) {
    timing::SteadyClock clock;
    audio::ToneScheduler device{TestShape(), clock};
    // No output is attached yet.
    EXPECT_EQ(device.SampleLeavingAt(0), -1) << "no output";
    CaptureOutput capture{device, CaptureOutput::Pace::Manual};
    EXPECT_EQ(device.SampleLeavingAt(0), -1) << "no timing published yet";
    // Sample 800 leaves at time 1'000'000'000; 8 samples span 1'000'000 time units, so each sample
    // takes 125'000.
    device.PublishTiming(800, 1'000'000'000);
    EXPECT_EQ(device.TimeOfSample(808), 1'001'000'000);
    EXPECT_EQ(device.SampleLeavingAt(1'001'000'000), 808);
    // One unit past sample 808 is not yet sample 809's time, and the answer rounds up to 809.
    EXPECT_EQ(device.SampleLeavingAt(1'001'000'001), 809) << "the first sample at or after it";
    capture.Stop();
    EXPECT_EQ(device.SampleLeavingAt(1'001'000'000), -1) << "the output has stopped";
}

TEST(ToneSchedulerClockTest, TheClockNeverRunsBackwardsWhenAnOutputStartsOrStops) {
    testing_support::ManualTimers clock;
    audio::ToneScheduler device{TestShape(), clock};
    clock.advance(20);
    const std::int64_t beforeOutput = device.ClockSample();
    // Before any output, 20 units of the manual clock give 20 × 8 = 160 samples.
    EXPECT_EQ(beforeOutput, 20 * 8);
    {
        CaptureOutput capture{device, CaptureOutput::Pace::Manual};
        // The output takes over at the clock's current sample, with no jump.
        EXPECT_EQ(device.ClockSample(), beforeOutput);
        const std::int64_t started = device.ClockSample();
        capture.Advance(800);
        EXPECT_EQ(device.ClockSample(), started + 800) << "the output's renders are the clock";
    }
    const std::int64_t stopped = device.ClockSample();
    clock.advance(20);
    // After the output is gone, the clock resumes from where the renders left it, at 8 samples per
    // unit.
    EXPECT_EQ(device.ClockSample(), stopped + 20 * 8);
}

// The output dies while its renderer may be inside a render: once Shutdown()
// returns, no render plays anything, no tone is left, and later tones are
// refused.
TEST(ToneSchedulerShutdownTest, ShutdownWhileRenderingEndsEverythingAtOnce) {
    timing::SteadyClock clock;
    audio::ToneScheduler device{TestShape(), clock};
    // With no capture here, the test marks the output as running itself and renders on its own
    // thread.
    device.SetOutputRunning(true);
    std::atomic<bool> stop{false};
    // Renders 40 samples at a time without pause until told to stop, so the shutdown can come in
    // the middle of a render.
    std::thread renderer([&] {
        std::vector<float> out(40);
        while (!stop.load())
            device.Render(out.data(), 40);
    });
    device.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
    // Sixty seconds of samples ahead, so this tone is still waiting when the shutdown comes.
    device.Place(device.EarliestStart() + 8000 * 60, 8000);
    // Waits until a tone has started, so the shutdown hits a sounding tone as well as a waiting
    // one.
    while (device.LatestStart() < 0)
        std::this_thread::yield();
    device.Shutdown();
    const std::int64_t rendered = device.RenderedSamples();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The renderer thread keeps calling Render throughout this sleep.
    EXPECT_EQ(device.RenderedSamples(), rendered) << "renders after the shutdown play nothing";
    EXPECT_EQ(device.ActiveTones(), 0);
    EXPECT_FALSE(device.HasWork());
    EXPECT_EQ(device.Place(audio::ToneScheduler::kNextSample, 10), audio::kNoTone);
    // The thread must be stopped and joined before the scheduler it renders goes out of scope.
    stop.store(true);
    renderer.join();
}

} // namespace
