// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeyPort.h"
#include "support/FakeSerial.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using testing_support::FakeSerialPorts;

TEST(KeyPortTest, OpenAssertsDtrAndCloseReleasesThePort) {
    FakeSerialPorts ports;
    key::KeyPort port(ports);
    EXPECT_FALSE(port.IsOpen());

    // Open returns a KeyPortError that is empty on success, so ASSERT_FALSE checks that the port
    // opened.
    ASSERT_FALSE(port.Open(3));
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(ports.Dtr(3));

    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(ports.Dtr(3));
    EXPECT_EQ(ports.OpenLines(3), 0);
    // Close on a port that is already closed changes nothing, and the port can be opened again
    // afterwards.
    port.Close(); // a second close does nothing
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Open(3)) << "a closed port opens again";
}

TEST(KeyPortTest, OpenOnAnOpenPortFailsAndLeavesItAsItWas) {
    FakeSerialPorts ports;
    key::KeyPort port(ports);
    ASSERT_FALSE(port.Open(1));
    // A second Open fails without touching the held line: port 1 keeps DTR and its single open
    // line, and port 2 is never opened.
    EXPECT_EQ(port.Open(2), key::KeyPortError::AlreadyOpen);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(ports.Dtr(1));
    EXPECT_EQ(ports.OpenLines(1), 1);
    EXPECT_EQ(ports.OpenLines(2), 0);
}

TEST(KeyPortTest, PortsThatCannotBeOpened) {
    FakeSerialPorts ports;
    ports.SetMissing(4, true);
    ports.SetHeldElsewhere(5, true);
    // Numbers 0 and -1 are not ports, 4 is missing and 5 is held by another process; every one
    // fails the same way, and the unopened port then reads DSR as false and fails any wait.
    for (int number : {0, -1, 4, 5}) {
        key::KeyPort port(ports);
        EXPECT_EQ(port.Open(number), key::KeyPortError::OpenFailed) << number;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.WaitDsrChange());
        EXPECT_FALSE(port.Dsr());
    }
}

// The KeyPort destructor closes the line, dropping DTR, just as Close does.
TEST(KeyPortTest, DestroyingAnOpenPortClosesIt) {
    FakeSerialPorts ports;
    {
        key::KeyPort port(ports);
        ASSERT_FALSE(port.Open(2));
    }
    EXPECT_EQ(ports.OpenLines(2), 0);
    EXPECT_FALSE(ports.Dtr(2));
}

TEST(KeyPortTest, KeyClosedAtOpenReadsDownButWaitsForAChange) {
    FakeSerialPorts ports;
    ports.SetDsr(1, true);
    key::KeyPort port(ports);
    ASSERT_FALSE(port.Open(1));
    EXPECT_TRUE(port.Dsr());

    // The wait ignores the level already present at open and returns only on a later change.
    auto waited = std::async(std::launch::async, [&] { return port.WaitDsrChange(); });
    // AwaitWaiter makes sure the wait is blocked before the level moves, so the 20 ms timeout
    // shows that the asserted DSR alone does not end it.
    ports.AwaitWaiter(1);
    EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    ports.SetDsr(1, false);
    EXPECT_TRUE(waited.get());
    EXPECT_FALSE(port.Dsr());
}

TEST(KeyPortTest, CloseFromAnotherThreadEndsABlockedWait) {
    FakeSerialPorts ports;
    key::KeyPort port(ports);
    ASSERT_FALSE(port.Open(1));
    auto waited = std::async(std::launch::async, [&] { return port.WaitDsrChange(); });
    ports.AwaitWaiter(1);
    port.Close();
    EXPECT_FALSE(waited.get());
    EXPECT_FALSE(port.WaitDsrChange()) << "a wait after Close fails at once";
}

TEST(KeyPortTest, PaddleLinesAreReadTogetherAndWaitedOnTogether) {
    FakeSerialPorts ports;
    key::KeyPort port(ports);
    const unsigned paddle = key::kDsr | key::kCts;
    // AssertedLines returns nullopt on a closed port and otherwise only the asked-for bits that
    // are asserted.
    EXPECT_EQ(port.AssertedLines(paddle), std::nullopt) << "a closed port reads nothing";
    EXPECT_FALSE(port.WaitLinesChange(paddle));

    ASSERT_FALSE(port.Open(1));
    EXPECT_EQ(port.AssertedLines(paddle), 0u);
    auto waited = std::async(std::launch::async, [&] { return port.WaitLinesChange(paddle); });
    ports.AwaitWaiter(1);
    ports.SetCts(1, true);
    EXPECT_TRUE(waited.get()) << "the dah alone wakes a wait on both";
    ports.SetDsr(1, true);
    EXPECT_EQ(port.AssertedLines(paddle), paddle);
    EXPECT_EQ(port.AssertedLines(key::kCts), key::kCts) << "only the lines asked for";
    port.Close();
    EXPECT_EQ(port.AssertedLines(paddle), std::nullopt);
}

} // namespace
