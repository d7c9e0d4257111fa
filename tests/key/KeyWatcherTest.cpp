// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeyWatcher.h"
#include "support/FakeSerial.h"
#include "support/ManualTimers.h"
#include "support/RecordedContactChanges.h"
#include "support/RecordedKeyChanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing_support::FakeSerialPorts;
using testing_support::ManualTimers;
using testing_support::RecordedContactChanges;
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

// A paddle's recording in progress: the same port, its watcher on the dit
// (DSR) and the dah (CTS), reports collected, the clock moved by hand.
class PaddleWatcherTest : public ::testing::Test {
protected:
    using Contact = key::Contact;
    using Told = RecordedContactChanges::Change; // contact, closed, elapsed ms

    void Start() {
        ASSERT_FALSE(Port.Open(kPort));
        Watcher = std::make_unique<key::KeyWatcher>(Port, Clock, Contacts);
    }

    void Stop() {
        Watcher->RequestStop();
        Port.Close();
        Watcher.reset();
    }

    void TearDown() override {
        Ports.OnDsrRead(kPort, nullptr);
        if (Watcher)
            Stop();
    }

    void SetContact(Contact contact, bool closed) {
        if (contact == Contact::Dit)
            Ports.SetDsr(kPort, closed);
        else
            Ports.SetCts(kPort, closed);
    }

    // Moves a contact afterMs after the change before it, once the watcher
    // has taken that one, so every change is its own wake.
    void Move(std::uint32_t afterMs, Contact contact, bool closed) {
        Ports.AwaitChangesTaken(kPort);
        Clock.advance(afterMs);
        SetContact(contact, closed);
    }

    // What was told once the watcher waits again having taken every change.
    std::vector<Told> ToldWhenIdle() {
        Ports.AwaitChangesTaken(kPort);
        return Contacts.Changes();
    }

    FakeSerialPorts Ports;
    key::KeyPort Port{Ports};
    ManualTimers Clock{5000};
    RecordedContactChanges Contacts;
    std::unique_ptr<key::KeyWatcher> Watcher;
};

TEST_F(PaddleWatcherTest, TimelineOfContactsIsToldChangeByChangeWithItsTimes) {
    // Dits, dahs, a squeeze (the dah closing while the dit is held) and a
    // release in the order the fingers left.
    const std::vector<Told> timeline = {
        {Contact::Dit, true, 0},    {Contact::Dit, false, 60},  {Contact::Dah, true, 120},
        {Contact::Dah, false, 300}, {Contact::Dit, true, 320},  {Contact::Dah, true, 350},
        {Contact::Dit, false, 390}, {Contact::Dah, false, 440},
    };
    Start();
    std::uint32_t previous = 0;
    for (const Told& change : timeline) {
        Move(change.ElapsedMs - previous, change.Contact, change.Closed);
        previous = change.ElapsedMs;
    }
    Contacts.Await(timeline.size());
    EXPECT_EQ(ToldWhenIdle(), timeline);
}

TEST_F(PaddleWatcherTest, RestartStartsANewTimeBaseAtTheNextContact) {
    Start();
    Move(0, Contact::Dah, true);
    Move(80, Contact::Dah, false);
    Ports.AwaitChangesTaken(kPort);
    Watcher->RestartTimeBase(); // Delete All
    Move(500, Contact::Dit, true);
    Move(25, Contact::Dit, false);
    EXPECT_EQ(Contacts.Await(4), (std::vector<Told>{{Contact::Dah, true, 0},
                                                    {Contact::Dah, false, 80},
                                                    {Contact::Dit, true, 0},
                                                    {Contact::Dit, false, 25}}));
}

TEST_F(PaddleWatcherTest, BothContactsChangedInOneWaitAreToldDitFirst) {
    // The dah wakes the watcher and the dit follows before its read: one read
    // sees both, whichever moved first.
    Start();
    Ports.OnDsrRead(kPort, [this] { Ports.SetDsr(kPort, true); });
    Move(0, Contact::Dah, true);
    Contacts.Await(2);
    Ports.AwaitChangesTaken(kPort);
    Ports.OnDsrRead(kPort, [this] { Ports.SetCts(kPort, false); });
    Move(40, Contact::Dit, false);
    Contacts.Await(4);
    EXPECT_EQ(ToldWhenIdle(), (std::vector<Told>{{Contact::Dit, true, 0},
                                                 {Contact::Dah, true, 0},
                                                 {Contact::Dit, false, 40},
                                                 {Contact::Dah, false, 40}}));
}

TEST_F(PaddleWatcherTest, ChangeBetweenTwoWaitsIsNotLost) {
    // The dah closes after the dit's report, before the watcher waits again.
    Contacts.AfterNextChange([this] {
        Clock.advance(7);
        Ports.SetCts(kPort, true);
    });
    Start();
    Move(0, Contact::Dit, true);
    Contacts.Await(2);
    EXPECT_EQ(ToldWhenIdle(),
              (std::vector<Told>{{Contact::Dit, true, 0}, {Contact::Dah, true, 7}}));
}

TEST_F(PaddleWatcherTest, StopWhileAContactIsHeldTellsNothingMore) {
    Start();
    Move(0, Contact::Dah, true);
    Contacts.Await(1);
    Ports.AwaitChangesTaken(kPort);
    Stop(); // the close ends the watcher's wait
    Ports.SetCts(kPort, false);
    EXPECT_EQ(Contacts.Changes(), (std::vector<Told>{{Contact::Dah, true, 0}}));
}

TEST_F(PaddleWatcherTest, VanishedDeviceLetsGoOfItsClosedContactsOnceWithoutSpinning) {
    Start();
    Move(0, Contact::Dit, true);
    Move(30, Contact::Dah, true);
    Contacts.Await(2);
    Ports.AwaitChangesTaken(kPort);
    Clock.advance(90);
    Ports.Unplug(kPort);
    EXPECT_EQ(Contacts.Await(4), (std::vector<Told>{{Contact::Dit, true, 0},
                                                    {Contact::Dah, true, 30},
                                                    {Contact::Dit, false, 120},
                                                    {Contact::Dah, false, 120}}));
    const int before = Ports.WaitCalls(kPort);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Paced retries: about 20 in 100 ms. A spinning loop makes millions.
    EXPECT_LT(Ports.WaitCalls(kPort) - before, 200);
    EXPECT_EQ(Contacts.Changes().size(), 4u) << "each contact is let go once";
    Stop();
}

TEST_F(PaddleWatcherTest, FailedWaitOnAWorkingDeviceLetsGoOfNothing) {
    // A stray signal ends a wait while the dit is held: the dit reads closed
    // still, so nothing is told until it really opens.
    Start();
    Move(0, Contact::Dit, true);
    Contacts.Await(1);
    Ports.AwaitChangesTaken(kPort);
    const int before = Ports.WaitCalls(kPort);
    Ports.FailWaitOnce(kPort);
    for (int i = 0; i < 10000 && Ports.WaitCalls(kPort) == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(Ports.WaitCalls(kPort), before) << "the watcher waits again after the failure";
    Move(50, Contact::Dit, false);
    Contacts.Await(2);
    EXPECT_EQ(ToldWhenIdle(),
              (std::vector<Told>{{Contact::Dit, true, 0}, {Contact::Dit, false, 50}}));
}

} // namespace
