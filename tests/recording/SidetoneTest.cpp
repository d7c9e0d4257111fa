// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "recording/Sidetone.h"
#include "support/CaptureOutput.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using testing_support::CaptureOutput;

class SidetoneTest : public ::testing::Test {
protected:
    timing::SteadyClock Clock;
    audio::ToneScheduler Device{tone::Shape(), Clock};
    CaptureOutput Capture{Device, CaptureOutput::Pace::Manual};
    recording::Sidetone Tone{Device};

    // Renders until every tone has ended; false if one is still held.
    bool AllEnded() {
        Capture.Advance(8000);
        return !Device.HasWork();
    }
};

TEST_F(SidetoneTest, FollowsTheKeyOnlyWhileAskedTo) {
    Tone.KeyChanged(true);
    EXPECT_FALSE(Tone.Held()) << "not following: the key sounds nothing";
    Tone.FollowKey(true);
    Tone.KeyChanged(true);
    Tone.KeyChanged(true); // a repeated state is one tone
    EXPECT_TRUE(Tone.Held());
    Capture.Advance(400);
    Tone.KeyChanged(false);
    EXPECT_TRUE(AllEnded());
    EXPECT_EQ(Capture.Tones().size(), 1u);

    Tone.KeyChanged(true);
    Tone.FollowKey(false); // the monitor unticked, or the recording stopped
    EXPECT_FALSE(Tone.Held());
    EXPECT_TRUE(AllEnded());
    Tone.FollowKey(true);
    EXPECT_FALSE(Tone.Held()) << "following again waits for the next key-down";
}

TEST_F(SidetoneTest, AToneHeldByTheWindowEndsWithTheKeyToo) {
    Tone.Hold();
    Tone.Hold();
    Tone.FollowKey(true);
    Tone.KeyChanged(false);
    EXPECT_FALSE(Tone.Held());
    EXPECT_TRUE(AllEnded());
    EXPECT_EQ(Capture.Tones().size(), 1u);
}

// The watcher changes the key as fast as it can while the window turns the
// monitor on and off: whatever the interleaving, once the window stops
// following, no tone is left held.
TEST(SidetoneRaceTest, NoToneIsLeftHeldWhateverTheInterleaving) {
    timing::SteadyClock clock;
    audio::ToneScheduler device{tone::Shape(), clock};
    CaptureOutput capture{device};
    recording::Sidetone tone{device};
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> stop{false};
        std::thread watcher([&] {
            for (bool down = true; !stop.load(); down = !down)
                tone.KeyChanged(down);
        });
        for (int i = 0; i < 200; ++i)
            tone.FollowKey(i % 2 == 0);
        tone.FollowKey(false);
        stop.store(true);
        watcher.join();
        ASSERT_FALSE(tone.Held()) << round;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device.HasWork() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(device.HasWork()) << "a tone was left sounding";
}

} // namespace
