// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The termios serial backend end to end, against a real pty whose modem
// lines FakeModemLines emulates. No real serial device is ever opened.
#include "audio/ToneScheduler.h"
#include "key/KeyWatcher.h"
#include "key/PosixSerialLine.h"
#include "key/PosixSerialPorts.h"
#include "recording/Recording.h"
#include "settings/Settings.h"
#include "support/CaptureOutput.h"
#include "support/FakeModemLines.h"
#include "support/ManualTimers.h"
#include "support/RecordedContactChanges.h"
#include "support/RecordedKeyChanges.h"
#include "support/TempDir.h"
#include "timing/SystemTimers.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using key::PosixSerialLine;
using key::PosixSerialPorts;

// Calls the predicate up to 10000 times with a 1 ms sleep between calls, so it gives up after at
// least ten seconds. It returns true at the first success.
template <class Predicate> bool Eventually(Predicate predicate) {
    for (int i = 0; i < 10000; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// The program's mapping: the [ports] section of the settings file in directory.
key::PosixSerialPorts::PortMapping PortsOf(const std::string& directory) {
    // The init-capture moves a Settings loaded from directory into the lambda, so the mapping owns
    // it, and each port lookup goes through PortDevice.
    return [stored = settings::Settings(directory)](int port) {
        return stored.PortDevice(port);
    };
}

// Each test gets a temporary directory holding the fake pty path and a settings file that maps
// COM1 to the pty and COM2 to a path that does not exist.
class PosixSerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePath = Dir.Path("ttyFAKE0");
        // The fake must be pointed at the path before any open, so that it emulates modem lines
        // for that device.
        fake_modem::UsePath(FakePath);
        Dir.Write(settings::Settings::kFileName,
                  "[ports]\nCOM1=" + FakePath + "\nCOM2=" + Dir.Path("missing") + "\n");
    }

    // The reason for a failed open is left in why. Line settings are applied only when the open
    // succeeds, and a failure returns null.
    std::unique_ptr<key::PosixSerialLine> OpenLine() {
        auto line = key::PosixSerialLine::Open(FakePath, why);
        if (line)
            line->ApplyLineSettings();
        return line;
    }

    // Starts a wait on another thread and returns once it blocks in the kernel.
    std::future<bool> BlockedWait(key::SerialLine& line, unsigned lines = key::kDsr) {
        // Waits until the call count has risen past its value from before the async start and a
        // waiter is registered, so the wait is known to be blocked in the kernel when the future
        // is returned.
        const int before = fake_modem::WaitCalls();
        auto waited =
            std::async(std::launch::async, [&line, lines] { return line.WaitLinesChange(lines); });
        EXPECT_TRUE(Eventually(
            [&] { return fake_modem::WaitCalls() > before && fake_modem::Waiters() > 0; }));
        return waited;
    }

    // The outcome of a wait under way that must end soon. One that does not
    // is ended by closing the line, so a fault fails the test instead of
    // hanging it.
    static bool Outcome(std::future<bool>& waited, key::SerialLine& line) {
        // Bounded at 2 s. On timeout, closing the line ends the stuck wait; its result is then
        // discarded and false is returned.
        if (waited.wait_for(2s) == std::future_status::ready)
            return waited.get();
        line.Close();
        waited.get();
        return false;
    }
    // For a change that has already happened, the wait should end at once; Outcome's bound turns a
    // hang into a failure.
    static bool WaitReturnsAtOnce(key::SerialLine& line, unsigned lines) {
        auto waited =
            std::async(std::launch::async, [&line, lines] { return line.WaitLinesChange(lines); });
        return Outcome(waited, line);
    }

    testing_support::TempDir Dir;
    std::string FakePath;
    std::error_code why; // of the last open
};

TEST_F(PosixSerialTest, PortNumbersMapToDevices) {
    key::PosixSerialPorts ports(PortsOf(Dir.Path("")));
    EXPECT_EQ(ports.DevicePath(1), FakePath);
    // Port 3 has no settings entry, so it falls back to the USB adapter numbered one below it,
    // which is ttyUSB2.
    EXPECT_EQ(ports.DevicePath(3), "/dev/ttyUSB2") << "no entry: the n-th USB adapter";
    EXPECT_EQ(ports.DevicePath(0), "");
    // Port 0 gets an empty path and fails with no_such_device. Port 2's mapped file does not
    // exist, so it fails with no_such_file_or_directory. A successful open clears why.
    EXPECT_EQ(ports.Open(0, why), nullptr) << "port 0 never opens";
    EXPECT_EQ(why, std::errc::no_such_device);
    EXPECT_EQ(ports.Open(2, why), nullptr) << "a missing device fails";
    EXPECT_EQ(why, std::errc::no_such_file_or_directory);
    EXPECT_NE(ports.Open(1, why), nullptr);
    EXPECT_FALSE(why);
}

TEST_F(PosixSerialTest, OpenSetsTheLineUpAndCloseDropsDtr) {
    auto line = OpenLine();
    ASSERT_NE(line, nullptr);
    // Open asserts DTR. The applied settings give 9600 baud and local, receiving mode, and low
    // latency is requested.
    EXPECT_TRUE(fake_modem::Dtr());
    EXPECT_EQ(fake_modem::Speed(), 9600);
    EXPECT_TRUE(fake_modem::LocalAndReceiving());
    EXPECT_TRUE(fake_modem::LowLatencyRequested());
    line->Close();
    EXPECT_FALSE(fake_modem::Dtr());
    // After Close, waits and reads fail instead of touching the device.
    EXPECT_FALSE(line->WaitDsrChange()) << "every call after Close fails";
    EXPECT_FALSE(line->Dsr());
}

TEST_F(PosixSerialTest, HeldPortCannotBeOpenedAgain) {
    auto first = OpenLine();
    ASSERT_NE(first, nullptr);
    // While the first line is open, a second open of the same device fails with
    // device_or_resource_busy.
    EXPECT_EQ(key::PosixSerialLine::Open(FakePath, why), nullptr);
    EXPECT_EQ(why, std::errc::device_or_resource_busy);
    first->Close();
    EXPECT_NE(key::PosixSerialLine::Open(FakePath, why), nullptr) << "free again once closed";
}

TEST_F(PosixSerialTest, DsrChangeWakesTheWaitAndReadsRight) {
    auto line = OpenLine();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->Dsr());
    auto waited = BlockedWait(*line);
    fake_modem::SetDsr(true);
    EXPECT_TRUE(waited.get());
    EXPECT_TRUE(line->Dsr());
}

TEST_F(PosixSerialTest, ChangeBetweenTwoWaitsIsNotLost) {
    auto line = OpenLine();
    ASSERT_NE(line, nullptr);
    auto waited = BlockedWait(*line);
    fake_modem::SetDsr(true);
    ASSERT_TRUE(waited.get());
    // DSR falls while no wait is running. The next WaitDsrChange still returns true at once, and
    // the fresh read shows the new level.
    fake_modem::SetDsr(false); // while nobody waits
    EXPECT_TRUE(line->WaitDsrChange());
    EXPECT_FALSE(line->Dsr());
}

TEST_F(PosixSerialTest, CloseFromAnotherThreadEndsTheWaitPromptly) {
    auto line = OpenLine();
    ASSERT_NE(line, nullptr);
    auto waited = BlockedWait(*line);
    const auto started = std::chrono::steady_clock::now();
    line->Close();
    EXPECT_FALSE(waited.get());
    const auto took = std::chrono::steady_clock::now() - started;
    // The 5 s bound only guards against a hang. The measured time is also recorded as a test
    // property in microseconds.
    EXPECT_LT(took, 5s) << "the wait must end, not hang";
    RecordProperty(
        "close_ends_wait_us",
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

TEST_F(PosixSerialTest, DriverWithoutModemWaitIsPolled) {
    // The fake driver refuses the kernel's modem-line wait, so the line has to detect changes by
    // polling.
    fake_modem::WithoutModemWait();
    auto line = OpenLine();
    ASSERT_NE(line, nullptr);
    auto waited = std::async(std::launch::async, [&] { return line->WaitDsrChange(); });
    // The sleep lets the polling wait begin before DSR rises.
    std::this_thread::sleep_for(20ms);
    fake_modem::SetDsr(true);
    EXPECT_TRUE(waited.get());
    // The kernel wait call count stays at zero.
    EXPECT_EQ(fake_modem::WaitCalls(), 0) << "the refused wait is not retried";
    fake_modem::SetDsr(false); // between waits
    EXPECT_TRUE(line->WaitDsrChange());
    auto pending = std::async(std::launch::async, [&] { return line->WaitDsrChange(); });
    std::this_thread::sleep_for(5ms);
    // Close ends a wait that is polling, as well as one blocked in the kernel.
    line->Close();
    EXPECT_FALSE(pending.get()) << "Close ends a polling wait too";
}

constexpr unsigned kPaddle = key::kDsr | key::kCts;

TEST_F(PosixSerialTest, WaitOnASetWakesForItsLinesOnly) {
    auto line = OpenLine();
    ASSERT_NE(line, nullptr);
    auto dsrOnly = BlockedWait(*line);
    fake_modem::SetCts(true);
    // A wait on DSR alone does not wake for CTS. The 20 ms timeout shows it is still blocked.
    EXPECT_EQ(dsrOnly.wait_for(20ms), std::future_status::timeout) << "CTS is not in the set";
    fake_modem::SetDsr(true);
    EXPECT_TRUE(Outcome(dsrOnly, *line));

    auto both = BlockedWait(*line, kPaddle);
    fake_modem::SetCts(false);
    EXPECT_TRUE(Outcome(both, *line)) << "CTS alone wakes a wait on both";
    // DSR is still up from the earlier step and CTS has just dropped, so only kDsr is read.
    EXPECT_EQ(line->AssertedLines(kPaddle), key::kDsr);
    fake_modem::SetCts(true);
    EXPECT_EQ(line->AssertedLines(kPaddle), kPaddle) << "both lines in one read";
    // The mask limits the result: with both lines up, asking for kCts yields kCts alone.
    EXPECT_EQ(line->AssertedLines(key::kCts), key::kCts) << "only the lines asked for";
    line->Close();
    EXPECT_EQ(line->AssertedLines(kPaddle), std::nullopt);
}

// For each line of the set, in the kernel's wait and in the polling one.
TEST_F(PosixSerialTest, ChangeOfEitherLineBetweenTwoWaitsIsNotLost) {
    struct Case {
        const char* name;
        std::function<void(bool)> set;
        unsigned line;
        bool polled;
    };
    const std::vector<Case> cases = {
        {"DSR, kernel wait", fake_modem::SetDsr, key::kDsr, false},
        {"CTS, kernel wait", fake_modem::SetCts, key::kCts, false},
        {"DSR, polled", fake_modem::SetDsr, key::kDsr, true},
        {"CTS, polled", fake_modem::SetCts, key::kCts, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case points the fake at the path again before opening, and the polled cases also
        // turn off the modem wait.
        fake_modem::UsePath(FakePath);
        if (c.polled)
            fake_modem::WithoutModemWait();
        auto line = OpenLine();
        ASSERT_NE(line, nullptr);
        auto waited =
            std::async(std::launch::async, [&] { return line->WaitLinesChange(kPaddle); });
        // A plain sleep is used instead of BlockedWait because a polled wait makes no kernel wait
        // calls, and BlockedWait requires that count to rise.
        std::this_thread::sleep_for(5ms);
        c.set(true);
        ASSERT_TRUE(Outcome(waited, *line));
        // Only the line that was just raised is read as asserted.
        EXPECT_EQ(line->AssertedLines(kPaddle), c.line);
        c.set(false); // while nobody waits
        // The line dropped while no wait was running, so the next wait on both lines must return
        // at once.
        EXPECT_TRUE(WaitReturnsAtOnce(*line, kPaddle));
        EXPECT_EQ(line->AssertedLines(kPaddle), 0u);
        auto pending =
            std::async(std::launch::async, [&] { return line->WaitLinesChange(kPaddle); });
        std::this_thread::sleep_for(5ms);
        line->Close();
        EXPECT_FALSE(pending.get()) << "Close ends a wait on both lines";
    }
}

// The whole key input on the real backend: port, watcher thread, real clock.
class RecordingOverPtyTest : public PosixSerialTest {
protected:
    // Opens port 1 through the settings mapping, which is the fake pty, and starts a watcher
    // driven by the system clock that reports to changes.
    void SetUp() override {
        PosixSerialTest::SetUp();
        ASSERT_FALSE(port.Open(1));
        watcher = std::make_unique<key::KeyWatcher>(port, clock, changes);
    }

    // A check that failed part-way leaves the watcher waiting on the line:
    // closing the port ends the wait, so the fixture never hangs.
    void TearDown() override {
        // Order matters: the stop request comes first, closing the port ends the blocked wait, and
        // reset then joins the thread.
        if (watcher) {
            watcher->RequestStop();
            port.Close();
            watcher.reset();
        }
        PosixSerialTest::TearDown();
    }

    key::PosixSerialPorts ports{PortsOf(Dir.Path(""))};
    timing::SystemTimers clock;
    testing_support::RecordedKeyChanges changes;
    key::KeyPort port{ports};
    std::unique_ptr<key::KeyWatcher> watcher;
};

TEST_F(RecordingOverPtyTest, WatcherRecordsKeyingAndStopsOnClose) {

    // Each change once the one before it is reported: two changes faster
    // than the watcher wakes are one contact bounce, which is not the point.
    std::size_t count = 0;
    for (bool down : {true, false, true, false}) {
        // Each change is made only once a waiter exists and the previous report has arrived, so
        // each change is its own wake.
        ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));
        fake_modem::SetDsr(down);
        ASSERT_EQ(changes.Await(++count).size(), count);
    }
    const auto reported = changes.Await(4);
    ASSERT_EQ(reported.size(), 4u);
    for (std::size_t i = 0; i < reported.size(); ++i) {
        // Reports alternate, with presses at even indices, and the elapsed times never decrease.
        EXPECT_EQ(reported[i].first, i % 2 == 0);
        if (i > 0) {
            EXPECT_GE(reported[i].second, reported[i - 1].second);
        }
    }
    // The first press opens the time base and is reported near 0. The real clock is allowed up to
    // 2 ms of slack.
    EXPECT_LE(reported[0].second, 2u);

    ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));
    watcher->RequestStop();
    port.Close();
    watcher.reset(); // must not hang
    EXPECT_FALSE(fake_modem::Dtr());
}

TEST_F(RecordingOverPtyTest, VanishedDeviceFailsEveryCallWithoutSpinning) {
    ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));

    // After unplugging, the watcher's wait fails, and at most one more kernel wait follows in 100
    // ms.
    fake_modem::Unplug();
    const int before = fake_modem::WaitCalls();
    std::this_thread::sleep_for(100ms);
    EXPECT_LE(fake_modem::WaitCalls() - before, 1) << "a lost device is not asked again";
    EXPECT_FALSE(port.Dsr());
    EXPECT_FALSE(port.WaitDsrChange());
    // The key was never pressed, so losing the device reports nothing.
    EXPECT_TRUE(changes.Changes().empty());

    watcher->RequestStop();
    port.Close();
    watcher.reset();
}

// A paddle on the real backend: the dit on DSR, the dah on CTS.
class PaddleOverPtyTest : public PosixSerialTest {
protected:
    void SetUp() override {
        PosixSerialTest::SetUp();
        ASSERT_FALSE(port.Open(1));
        watcher = std::make_unique<key::KeyWatcher>(port, clock, contacts);
    }

    void TearDown() override {
        if (watcher) {
            watcher->RequestStop();
            port.Close();
            watcher.reset();
        }
        PosixSerialTest::TearDown();
    }

    key::PosixSerialPorts ports{PortsOf(Dir.Path(""))};
    timing::SystemTimers clock;
    testing_support::RecordedContactChanges contacts;
    key::KeyPort port{ports};
    std::unique_ptr<key::KeyWatcher> watcher;
};

TEST_F(PaddleOverPtyTest, WatcherTellsEachContactAndLetsGoWhenTheDeviceVanishes) {
    using key::Contact;
    struct Move {
        Contact contact;
        bool closed;
    };
    // A squeeze: dit, then dah with it, then the dit let go first.
    const std::vector<Move> moves = {{Contact::Dit, true},
                                     {Contact::Dah, true},
                                     {Contact::Dit, false},
                                     {Contact::Dah, false},
                                     {Contact::Dah, true}};
    std::size_t count = 0;
    for (const Move& move : moves) {
        // Each once the one before it is told, so each is its own wake.
        ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));
        (move.contact == Contact::Dit ? fake_modem::SetDsr : fake_modem::SetCts)(move.closed);
        ASSERT_EQ(contacts.Await(++count).size(), count);
    }
    ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));
    // The last move left the dah closed, so losing the device must report one more change, the dah
    // opening. That makes six reports in all.
    fake_modem::Unplug(); // with the dah held
    const auto told = contacts.Await(moves.size() + 1);
    ASSERT_EQ(told.size(), moves.size() + 1);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(told[i].Contact, moves[i].contact) << i;
        EXPECT_EQ(told[i].Closed, moves[i].closed) << i;
        if (i > 0) {
            EXPECT_GE(told[i].ElapsedMs, told[i - 1].ElapsedMs);
        }
    }
    EXPECT_LE(told[0].ElapsedMs, 2u);
    EXPECT_EQ(told.back().Contact, Contact::Dah);
    EXPECT_FALSE(told.back().Closed) << "the held dah is let go";

    const int before = fake_modem::WaitCalls();
    std::this_thread::sleep_for(100ms);
    // Once the device is gone, at most one kernel wait follows in 100 ms, and no further report is
    // told.
    EXPECT_LE(fake_modem::WaitCalls() - before, 1) << "a lost device is not asked again";
    EXPECT_EQ(contacts.Changes().size(), moves.size() + 1);

    watcher->RequestStop();
    port.Close();
    watcher.reset(); // must not hang
}

// A paddle on the real backend through a whole recording: the dah's CTS
// edge to the keyer, the keyer's element to the log and the tone.
TEST_F(PosixSerialTest, APaddleRecordsThroughTheKeyer) {
    key::PosixSerialPorts ports{PortsOf(Dir.Path(""))};
    testing_support::ManualTimers clock{1000};
    audio::ToneScheduler tones{tone::Shape(), clock};
    testing_support::CaptureOutput capture{tones, testing_support::CaptureOutput::Pace::Manual};
    recording::Sidetone sidetone{tones};
    testing_support::RecordedKeyChanges log;
    recording::Recording recorder{ports, clock, sidetone, log};
    // Iambic mode B at 20 wpm. At 1200/20 = 60 ms per dot, a dah lasts 180 ms.
    const recording::KeySetup paddle{key::KeySource::SerialPaddle,
                                     {.mode = keyer::Mode::IambicB, .wpm = 20}};
    // Start returns an empty error on success. The recording uses port 1, the fake pty.
    ASSERT_FALSE(recorder.Start(paddle, 1, true));
    capture.Advance(8);
    ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));
    fake_modem::SetCts(true);
    // PaddleChanges counts the contact changes the recorder has taken. Waiting for it keeps the
    // manual clock from moving before the press is seen.
    ASSERT_TRUE(Eventually([&] { return recorder.PaddleChanges() == 1; }));
    // The dah is held for only 100 ms of manual time, which is less than one dah element.
    capture.AdvanceMs(100);
    ASSERT_TRUE(Eventually([] { return fake_modem::Waiters() > 0; }));
    fake_modem::SetCts(false);
    ASSERT_TRUE(Eventually([&] { return recorder.PaddleChanges() == 2; }));
    capture.AdvanceMs(500);
    // The keyer completes the whole element it started, so the log shows the key down at 0 and up
    // at 180 even though the paddle was released at 100.
    EXPECT_EQ(log.Await(2),
              (std::vector<testing_support::RecordedKeyChanges::Change>{{true, 0}, {false, 180}}));
    recorder.Stop();
    // The single dah element produced a single tone.
    EXPECT_EQ(capture.Tones().size(), 1u);
}

} // namespace
