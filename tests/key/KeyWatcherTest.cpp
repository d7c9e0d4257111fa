// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeyWatcher.h"
#include "support/FakeSerial.h"
#include "support/ManualTimers.h"
#include "support/RecordedKeyChanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing_support::FakeSerialPorts;
using testing_support::ManualTimers;
using testing_support::RecordedKeyChanges;

using Report = RecordedKeyChanges::Change; // down, elapsed ms

constexpr int kPort = 1;

// A recording in progress: the port open and its watcher running, reports
// collected, the clock moved by hand.
class KeyWatcherTest : public ::testing::Test {
protected:
    void Start() {
        ASSERT_FALSE(Port.Open(kPort));
        Watcher = std::make_unique<key::KeyWatcher>(Port, Clock, Changes);
    }

    // The stop sequence of a recording: ask to stop, close the port, join.
    void Stop() {
        Watcher->RequestStop();
        Port.Close();
        Watcher.reset();
    }

    void TearDown() override {
        if (Watcher)
            Stop();
    }

    // Changes the key once the watcher waits, so every change is its own report.
    void Key(bool down) {
        Ports.AwaitWaiter(kPort);
        Ports.SetDsr(kPort, down);
    }

    std::vector<Report> AwaitReports(std::size_t count) { return Changes.Await(count); }

    FakeSerialPorts Ports;
    key::KeyPort Port{Ports};
    ManualTimers Clock{5000};
    RecordedKeyChanges Changes;
    std::unique_ptr<key::KeyWatcher> Watcher;
};

TEST_F(KeyWatcherTest, PressAndReleaseGiveZeroThenTheHeldTime) {
    Start();
    Key(true);
    AwaitReports(1);
    Clock.advance(51);
    Key(false);
    EXPECT_EQ(AwaitReports(2), (std::vector<Report>{{true, 0}, {false, 51}}));
}

TEST_F(KeyWatcherTest, ResetStartsANewTimeBase) {
    Start();
    Key(true);
    AwaitReports(1);
    Clock.advance(100);
    Key(false);
    AwaitReports(2);
    Clock.advance(400);
    Watcher->RestartTimeBase(); // Delete All
    Key(true);
    AwaitReports(3);
    Clock.advance(20);
    Key(false);
    EXPECT_EQ(AwaitReports(4),
              (std::vector<Report>{{true, 0}, {false, 100}, {true, 0}, {false, 20}}));
}

TEST_F(KeyWatcherTest, ElapsedTimeIsRightAcrossTheClockWrap) {
    Clock.set(0xFFFFFFF0u);
    Start();
    Key(true);
    AwaitReports(1);
    Clock.advance(0x30);
    Key(false);
    EXPECT_EQ(AwaitReports(2), (std::vector<Report>{{true, 0}, {false, 0x30}}));
}

TEST_F(KeyWatcherTest, KeyHeldThroughTheOpeningReportsNothingUntilReleased) {
    Ports.SetDsr(kPort, true);
    Start();
    Ports.AwaitWaiter(kPort);
    EXPECT_TRUE(Changes.Changes().empty());
    Clock.advance(300);
    Key(false);
    EXPECT_EQ(AwaitReports(1), (std::vector<Report>{{false, 0}}));
}

TEST_F(KeyWatcherTest, StopWhileTheKeyIsHeldPostsNothingMore) {
    Start();
    Key(true);
    AwaitReports(1);
    Ports.AwaitWaiter(kPort);
    Stop();
    Ports.SetDsr(kPort, false);
    EXPECT_EQ(Changes.Changes().size(), 1u);
}

TEST_F(KeyWatcherTest, BounceIsReportedWithTheLevelReadAfterIt) {
    // The line falls again between the wait's return and the DSR read.
    bool bounced = false;
    Ports.OnDsrRead(kPort, [&] {
        if (!std::exchange(bounced, true))
            Ports.SetDsr(kPort, false);
    });
    Start();
    Key(true);
    // The second change counts: the next wait returns at once, and the level
    // read then is again "up".
    EXPECT_EQ(AwaitReports(2), (std::vector<Report>{{false, 0}, {false, 0}}));
}

TEST_F(KeyWatcherTest, ChangeWhoseWaitReturnedBeforeTheStopIsStillReported) {
    key::KeyWatcher* watcher = nullptr;
    Ports.OnDsrRead(kPort, [&] { watcher->RequestStop(); });
    Start();
    watcher = Watcher.get();
    Key(true);
    Watcher.reset(); // joins: the loop ends by itself after the report
    EXPECT_EQ(AwaitReports(1), (std::vector<Report>{{true, 0}}));
    EXPECT_TRUE(Port.IsOpen());
}

TEST_F(KeyWatcherTest, VanishedDeviceCostsNoSpinAndStopStillWorks) {
    Start();
    Key(true);
    AwaitReports(1);
    Ports.Unplug(kPort);
    const int before = Ports.WaitCalls(kPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Paced retries: about 20 in 100 ms. A spinning loop makes millions.
    EXPECT_LT(Ports.WaitCalls(kPort) - before, 200);
    Stop();
    EXPECT_EQ(Changes.Changes().size(), 1u);
}

} // namespace
