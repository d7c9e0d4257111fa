// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// A recording without any window: the fake port, a manual clock, the tone
// scheduler rendered by hand, and a listener in the log's place.
#include "recording/Recording.h"
#include "support/CaptureOutput.h"
#include "support/FakeSerial.h"
#include "support/ManualTimers.h"
#include "support/RecordedKeyChanges.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using testing_support::CaptureOutput;
using Change = testing_support::RecordedKeyChanges::Change;

constexpr int kPort = 1;

class RecordingTest : public ::testing::Test {
protected:
    // Changes the key once the watcher has taken every earlier change.
    void Key(bool down) {
        Ports.AwaitChangesTaken(kPort);
        Ports.SetDsr(kPort, down);
    }

    testing_support::FakeSerialPorts Ports;
    testing_support::ManualTimers Clock{5000};
    audio::ToneScheduler Tones{tone::Shape(), Clock};
    CaptureOutput Capture{Tones, CaptureOutput::Pace::Manual};
    recording::Sidetone Sidetone{Tones};
    testing_support::RecordedKeyChanges Log;
    recording::Recording Recorder{Ports, Clock, Sidetone, Log};
};

TEST_F(RecordingTest, EachChangeIsLoggedAndSoundedOnTheWatchersThread) {
    ASSERT_FALSE(Recorder.Start(kPort, true));
    EXPECT_TRUE(Recorder.Running());
    EXPECT_EQ(Clock.tightTimingRequests(), 1);
    Key(true);
    Log.Await(1);
    EXPECT_TRUE(Sidetone.Held()) << "the tone is held before the log hears of the change";
    Clock.advance(51);
    Key(false);
    EXPECT_EQ(Log.Await(2), (std::vector<Change>{{true, 0}, {false, 51}}));
    EXPECT_FALSE(Sidetone.Held());
    Capture.Advance(2000);
    EXPECT_EQ(Capture.Tones().size(), 1u);

    Recorder.Stop();
    EXPECT_FALSE(Recorder.Running());
    EXPECT_EQ(Clock.tightTimingRequests(), 0);
    EXPECT_EQ(Ports.OpenLines(kPort), 0);
}

TEST_F(RecordingTest, WithTheMonitorOffChangesAreLoggedButSoundNothing) {
    ASSERT_FALSE(Recorder.Start(kPort, false));
    Key(true);
    Log.Await(1);
    EXPECT_FALSE(Sidetone.Held());
    Recorder.SetMonitor(true);
    Key(false);
    Key(true);
    Log.Await(3);
    EXPECT_TRUE(Sidetone.Held()) << "ticked, the next key-down sounds";
    Recorder.SetMonitor(false);
    EXPECT_FALSE(Sidetone.Held()) << "unticked, the held tone ends";
}

TEST_F(RecordingTest, RestartingTheTimeBaseStartsTheNextChangeAtZero) {
    ASSERT_FALSE(Recorder.Start(kPort, true));
    Key(true);
    Log.Await(1);
    Clock.advance(300);
    Recorder.RestartTimeBase();
    Key(false);
    EXPECT_EQ(Log.Await(2), (std::vector<Change>{{true, 0}, {false, 0}}));
}

TEST_F(RecordingTest, AFailedStartEndsTheRecordingItReplacedAndSaysWhy) {
    Ports.SetMissing(2, true);
    ASSERT_FALSE(Recorder.Start(kPort, true));
    Key(true);
    Log.Await(1);
    EXPECT_TRUE(Sidetone.Held());

    EXPECT_EQ(Recorder.Start(2, true), key::KeyPortError::OpenFailed);
    EXPECT_FALSE(Recorder.Running());
    EXPECT_FALSE(Sidetone.Held()) << "no key is followed any more";
    EXPECT_EQ(Clock.tightTimingRequests(), 0) << "the replaced recording's request is returned";
    EXPECT_EQ(Ports.OpenLines(kPort), 0);
    Ports.SetDsr(kPort, false);
    EXPECT_EQ(Log.Changes().size(), 1u) << "the old port reports nothing more";
}

// The keyboard opens no port: its straight key is the dit contact, timed
// by the events' own times; the dah contact and repeats of a held key do
// nothing.
TEST_F(RecordingTest, TheKeyboardsStraightKeyIsTimedByItsEvents) {
    const recording::KeySetup keyboard{key::KeySource::Keyboard, {.mode = keyer::Mode::Straight}};
    ASSERT_FALSE(Recorder.Start(keyboard, kPort, true));
    EXPECT_EQ(Ports.OpenLines(kPort), 0);
    Recorder.KeyboardContact(keyer::Paddle::Dit, true, 90'000);
    EXPECT_TRUE(Sidetone.Held());
    Recorder.KeyboardContact(keyer::Paddle::Dit, true, 90'030);
    Recorder.KeyboardContact(keyer::Paddle::Dah, true, 90'040);
    Clock.advance(500); // a busy window: the events keep their own times
    Recorder.KeyboardContact(keyer::Paddle::Dit, false, 90'075);
    EXPECT_FALSE(Sidetone.Held());
    EXPECT_EQ(Log.Changes(), (std::vector<Change>{{true, 0}, {false, 75}}));

    Recorder.Stop();
    Recorder.KeyboardContact(keyer::Paddle::Dit, true, 91'000);
    EXPECT_EQ(Log.Changes().size(), 2u) << "nothing records once stopped";
}

// With a keyer, the keyboard's contacts are paddles, and the keyer keys the
// log and the tones.
TEST_F(RecordingTest, TheKeyboardsPaddlesGoThroughTheKeyer) {
    const recording::KeySetup keyboard{key::KeySource::Keyboard,
                                       {.mode = keyer::Mode::IambicB, .wpm = 20}};
    ASSERT_FALSE(Recorder.Start(keyboard, kPort, true));
    Capture.Advance(8);
    Recorder.KeyboardContact(keyer::Paddle::Dah, true, 1000);
    Capture.AdvanceMs(50);
    Recorder.KeyboardContact(keyer::Paddle::Dah, false, 1050);
    Capture.AdvanceMs(400);
    Recorder.Stop();
    EXPECT_EQ(Log.Changes(), (std::vector<Change>{{true, 0}, {false, 180}}));
    EXPECT_EQ(Capture.Tones().size(), 1u);
    EXPECT_FALSE(Sidetone.Held());
}

// A paddle on the serial port, keyer straight: its dit contact (DSR) keys
// exactly as the straight key does.
TEST_F(RecordingTest, APaddleInTheStraightModeKeysByItsDitContact) {
    const recording::KeySetup paddle{key::KeySource::SerialPaddle, {.mode = keyer::Mode::Straight}};
    ASSERT_FALSE(Recorder.Start(paddle, kPort, true));
    Key(true);
    Log.Await(1);
    Clock.advance(40);
    Key(false);
    EXPECT_EQ(Log.Await(2), (std::vector<Change>{{true, 0}, {false, 40}}));
}

// A paddle on the serial port, iambic: dit on DSR, dah on CTS, through the
// keyer to the log and the tones; the port unplugged while a paddle is
// held lets it go, so the keying ends and no tone sticks.
TEST_F(RecordingTest, APaddleOnTheSerialPortKeysThroughTheKeyer) {
    const recording::KeySetup paddle{key::KeySource::SerialPaddle,
                                     {.mode = keyer::Mode::IambicA, .wpm = 20}};
    ASSERT_FALSE(Recorder.Start(paddle, kPort, true));
    Capture.Advance(8);
    Ports.AwaitWaiter(kPort);
    // Each change reaches the keyer before the next render takes it.
    auto handed = [&](std::uint64_t count) {
        while (Recorder.PaddleChanges() < count)
            std::this_thread::yield();
    };
    Ports.SetCts(kPort, true); // the dah
    handed(1);
    Capture.AdvanceMs(100);
    Ports.SetDsr(kPort, true); // and a squeeze
    handed(2);
    Capture.AdvanceMs(200);
    Ports.SetCts(kPort, false);
    handed(3);
    Capture.AdvanceMs(100);
    Ports.Unplug(kPort); // with the dit held
    handed(4);
    Capture.AdvanceMs(1000);
    // dah 0-180, dit 240-300 (the squeeze), dit 360-420 (the dit still
    // held), let go as the port went.
    EXPECT_EQ(Log.Await(6),
              (std::vector<Change>{
                  {true, 0}, {false, 180}, {true, 240}, {false, 300}, {true, 360}, {false, 420}}));
    Recorder.Stop();
    Capture.AdvanceMs(100);
    EXPECT_EQ(Tones.ActiveTones(), 0);
}

} // namespace
