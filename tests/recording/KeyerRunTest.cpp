// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The keyer at work: in the render of an output the test drives sample by
// sample, and on its own thread when no output renders.
#include "recording/KeyerRun.h"
#include "support/CaptureOutput.h"
#include "support/ManualTimers.h"
#include "support/RecordedKeyChanges.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using keyer::Paddle;
using testing_support::CaptureOutput;
using Change = testing_support::RecordedKeyChanges::Change;

constexpr std::int64_t kSamplesPerMs = 8;

class Contacts final : public recording::ContactsTaken {
public:
    struct Taken {
        Paddle paddle;
        bool closed;
        std::uint32_t ms;
        bool operator==(const Taken&) const = default;
    };
    void ContactTaken(Paddle paddle, bool closed, std::uint32_t ms) override {
        std::lock_guard lock(mutex_);
        taken_.push_back({paddle, closed, ms});
    }
    std::vector<Taken> All() {
        std::lock_guard lock(mutex_);
        return taken_;
    }

private:
    std::mutex mutex_;
    std::vector<Taken> taken_;
};

class KeyerRunTest : public ::testing::Test {
protected:
    testing_support::ManualTimers Clock{5000};
    audio::ToneScheduler Tones{tone::Shape(), Clock};
    testing_support::RecordedKeyChanges Log;
    Contacts Taken;
};

// In the render, every element is placed at the sample its line in the
// log names, and sounds as playback sounds that line: the keying heard is
// the keying logged, to the sample.
TEST_F(KeyerRunTest, InTheRenderEveryToneStartsAtTheSampleItsLineNames) {
    CaptureOutput capture(Tones, CaptureOutput::Pace::Manual);
    std::int64_t origin = 0;
    {
        recording::KeyerRun run(Tones, Log, &Taken, {.mode = keyer::Mode::IambicB, .wpm = 13},
                                true);
        ASSERT_TRUE(run.InRender());
        origin = Tones.ClockSample();
        capture.Advance(37); // the paddle comes mid-millisecond of the mix clock
        run.PaddleChanged(Paddle::Dit, true);
        capture.Advance(20);
        run.PaddleChanged(Paddle::Dah, true); // a squeeze: dit dah dit...
        capture.AdvanceMs(400);
        run.PaddleChanged(Paddle::Dit, false);
        run.PaddleChanged(Paddle::Dah, false);
        capture.AdvanceMs(1500);
        run.Flush();
    }
    const std::vector<Change> log = Log.Changes();
    // At 13 WPM a unit is 92.3 ms: a dit and a space 92, a dah 277 (each
    // edge the nearest ms to its exact time). The squeeze let go during the
    // dah: iambic B adds the dit that was held as the dah began.
    const std::vector<Change> expected{{true, 0},    {false, 92}, {true, 185},
                                       {false, 462}, {true, 554}, {false, 646}};
    ASSERT_EQ(log, expected);
    // The first change came 37 samples into the run: taken at the next
    // render, which starts at sample 37, and sounding there at once; every
    // later tone starts exactly its line's milliseconds after it.
    const std::vector<audio::ToneId> tones = capture.Tones();
    ASSERT_EQ(tones.size(), 3u);
    const std::int64_t firstSample = origin + 37;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const auto lengthMs = static_cast<std::int32_t>(log[2 * i + 1].second - log[2 * i].second);
        EXPECT_EQ(capture.FirstSample(tones[i]), firstSample + log[2 * i].second * kSamplesPerMs)
            << i;
        EXPECT_EQ(static_cast<std::int64_t>(capture.Samples(tones[i]).size()),
                  tone::TimedToneSamples(lengthMs))
            << i;
    }
    // The contacts as the keyer took them, on the same clock.
    const std::vector<Contacts::Taken> taken{{Paddle::Dit, true, 0},
                                             {Paddle::Dah, true, 3},
                                             {Paddle::Dit, false, 403},
                                             {Paddle::Dah, false, 403}};
    EXPECT_EQ(Taken.All(), taken);
}

TEST_F(KeyerRunTest, WithTheMonitorOffOnlyTheLogIsMade) {
    CaptureOutput capture(Tones, CaptureOutput::Pace::Manual);
    {
        recording::KeyerRun run(Tones, Log, nullptr, {.mode = keyer::Mode::IambicA, .wpm = 20},
                                false);
        capture.Advance(8);
        run.PaddleChanged(Paddle::Dah, true);
        capture.AdvanceMs(100);
        run.PaddleChanged(Paddle::Dah, false);
        capture.AdvanceMs(500);
        run.Flush();
    }
    EXPECT_EQ(Log.Changes(), (std::vector<Change>{{true, 0}, {false, 180}}));
    EXPECT_TRUE(capture.Tones().empty());
}

// A bug's dah contact keys a held tone; the keying ending while it is held
// lets the key up in the log and ends the tone: nothing stuck.
TEST_F(KeyerRunTest, EndingWhileAContactHoldsTheKeyLetsItUp) {
    CaptureOutput capture(Tones, CaptureOutput::Pace::Manual);
    {
        recording::KeyerRun run(Tones, Log, nullptr, {.mode = keyer::Mode::Bug, .wpm = 20}, true);
        capture.Advance(8);
        run.PaddleChanged(Paddle::Dah, true);
        capture.AdvanceMs(300);
    }
    EXPECT_EQ(Log.Changes(), (std::vector<Change>{{true, 0}, {false, 300}}));
    capture.AdvanceMs(50);
    EXPECT_EQ(Tones.ActiveTones(), 0);
}

// A contact that keys directly (a bug's dah) is logged when it came, as a
// straight key is, however long it waited for the render that takes it; its
// tone can only start with that render.
TEST_F(KeyerRunTest, AContactThatKeysIsLoggedWhenItCameAndSoundsWithTheRender) {
    CaptureOutput capture(Tones, CaptureOutput::Pace::Manual);
    std::int64_t origin = 0;
    {
        recording::KeyerRun run(Tones, Log, nullptr, {.mode = keyer::Mode::Bug, .wpm = 20}, true);
        capture.Advance(8);
        origin = Tones.ClockSample();
        run.PaddleChanged(Paddle::Dah, true);
        capture.AdvanceMs(100);
        run.PaddleChanged(Paddle::Dah, false);
        Clock.advance(3); // the render comes 3 ms after the contact opened
        capture.AdvanceMs(50);
        run.PaddleChanged(Paddle::Dah, true);
        Clock.advance(2);
        capture.AdvanceMs(100);
        run.PaddleChanged(Paddle::Dah, false);
        capture.AdvanceMs(100);
        run.Flush();
    }
    EXPECT_EQ(Log.Changes(),
              (std::vector<Change>{{true, 0}, {false, 97}, {true, 148}, {false, 250}}));
    const std::vector<audio::ToneId> tones = capture.Tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(capture.FirstSample(tones[0]) - origin, 0);
    EXPECT_EQ(capture.FirstSample(tones[1]) - origin, 150 * kSamplesPerMs);
}

// No output: the keyer runs on its own thread by the mix clock, which runs
// on the system's; each change counts from when it came, however late the
// thread takes it.
TEST_F(KeyerRunTest, WithoutAnOutputTheKeyerRunsByTheClock) {
    recording::KeyerRun run(Tones, Log, nullptr, {.mode = keyer::Mode::IambicB, .wpm = 20}, true);
    EXPECT_FALSE(run.InRender());
    run.PaddleChanged(Paddle::Dit, true);
    Clock.advance(130);
    run.PaddleChanged(Paddle::Dit, false);
    Clock.advance(1000);
    EXPECT_EQ(Log.Await(4),
              (std::vector<Change>{{true, 0}, {false, 60}, {true, 120}, {false, 180}}));
}

// The output dies mid-keying: the keyer goes on by the clock from where
// the render left it, and the elements keep their times.
TEST_F(KeyerRunTest, AnOutputLostMidKeyingHandsTheKeyerToItsThread) {
    CaptureOutput capture(Tones, CaptureOutput::Pace::Manual);
    recording::KeyerRun run(Tones, Log, nullptr, {.mode = keyer::Mode::IambicA, .wpm = 20}, true);
    capture.Advance(8);
    run.PaddleChanged(Paddle::Dit, true);
    capture.AdvanceMs(100); // the first dit, and into its space
    Tones.Shutdown();
    capture.Stop();
    Clock.advance(40); // the mix clock runs on from the last render
    run.PaddleChanged(Paddle::Dit, false);
    Clock.advance(1000);
    EXPECT_EQ(Log.Await(4),
              (std::vector<Change>{{true, 0}, {false, 60}, {true, 120}, {false, 180}}));
    EXPECT_FALSE(run.InRender());
}

} // namespace
