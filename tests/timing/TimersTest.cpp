// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "support/ManualTimers.h"
#include "timing/SystemTimers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A flag a timer callback raises and a test waits for, without a time limit
// that could fail on a slow machine before the event it waits for.
class Signal {
public:
    // The flag is set while the mutex is held, so a waiter that checks its predicate under the
    // same lock sees the Raise, even one that came before it began to wait.
    void Raise() {
        std::lock_guard lock(mutex_);
        raised_ = true;
        changed_.notify_all();
    }
    // True once Raise has happened, even before the call; false only when the limit passes first.
    // The predicate also absorbs spurious wakeups.
    bool WaitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

TEST(SystemTimersTest, OneShotFiresOnceNoEarlierThanItsDelay) {
    timing::SystemTimers timers;
    Signal fired;
    std::atomic<int> calls{0};
    const auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    timers.startOneShot(20, [&] {
        // The callback thread writes waited before Raise takes the lock. The test thread reads it
        // only after WaitFor has taken that lock, so the read sees the write.
        waited = std::chrono::steady_clock::now() - started;
        calls.fetch_add(1);
        fired.Raise();
    });
    ASSERT_TRUE(fired.WaitFor(10s));
    // This gives a second, unwanted firing time to show up in calls before the count is checked.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_GE(waited, 20ms);
}

TEST(SystemTimersTest, FiresInDeadlineOrder) {
    timing::SystemTimers timers;
    std::mutex mutex;
    std::vector<int> order;
    Signal last;
    auto record = [&](int n) {
        std::lock_guard lock(mutex);
        order.push_back(n);
    };
    // The timers are started in a different order from their deadlines, so the recorded order can
    // come only from the deadlines. The 30 ms timer falls due last, so it is the one that ends the
    // wait.
    timers.startOneShot(30, [&] {
        record(3);
        last.Raise();
    });
    timers.startOneShot(10, [&] { record(1); });
    timers.startOneShot(20, [&] { record(2); });
    ASSERT_TRUE(last.WaitFor(10s));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(SystemTimersTest, CancelledTimerNeverFires) {
    timing::SystemTimers timers;
    std::atomic<bool> fired{false};
    const timing::TimerId id = timers.startOneShot(30, [&] { fired = true; });
    EXPECT_TRUE(timers.cancel(id));
    EXPECT_FALSE(timers.cancel(id)) << "a second cancel finds nothing";
    Signal later;
    // This timer's deadline lies past the cancelled one's 30 ms, so by the time it fires the
    // cancelled timer has had its chance to run.
    timers.startOneShot(60, [&] { later.Raise(); });
    ASSERT_TRUE(later.WaitFor(10s));
    EXPECT_FALSE(fired.load());
}

TEST(SystemTimersTest, CancelWaitsForCallbackAlreadyRunning) {
    timing::SystemTimers timers;
    Signal entered;
    std::atomic<bool> finished{false};
    const timing::TimerId id = timers.startOneShot(0, [&] {
        entered.Raise();
        std::this_thread::sleep_for(50ms);
        finished = true;
    });
    ASSERT_TRUE(entered.WaitFor(10s));
    // The 50 ms sleep keeps the callback running while cancel is called. Finding finished already
    // true shows that cancel blocked until the callback returned.
    EXPECT_FALSE(timers.cancel(id)) << "it had already fired";
    EXPECT_TRUE(finished.load()) << "cancel returned while the callback still ran";
}

TEST(SystemTimersTest, TightTimingRequestsAreCounted) {
    timing::SystemTimers timers;
    timers.requestTightTiming();
    timers.requestTightTiming();
    EXPECT_EQ(timers.tightTimingRequests(), 2);
    timers.releaseTightTiming();
    timers.releaseTightTiming();
    EXPECT_EQ(timers.tightTimingRequests(), 0);
}

TEST(SystemTimersTest, ClockAdvancesInMilliseconds) {
    timing::SystemTimers timers;
    const std::uint32_t before = timers.now();
    std::this_thread::sleep_for(15ms);
    const std::uint32_t elapsed = timers.now() - before; // modulo 2^32, as every elapsed time
    EXPECT_GE(elapsed, 15u);
}

TEST(ManualTimersTest, AdvanceFiresDueTimersInOrderAtTheirDeadlines) {
    testing_support::ManualTimers timers(0xFFFFFFF0u); // about to wrap
    std::vector<std::uint32_t> firedAt;
    timers.startOneShot(30, [&] { firedAt.push_back(timers.now()); });
    timers.startOneShot(10, [&] { firedAt.push_back(timers.now()); });
    const timing::TimerId cancelled = timers.startOneShot(20, [&] { firedAt.push_back(1); });
    EXPECT_TRUE(timers.cancel(cancelled));

    // The clock starts at 0xFFFFFFF0. Only the 10 ms timer falls due within 15 ms, and it fires at
    // 0xFFFFFFF0 + 10 = 0xFFFFFFFA.
    timers.advance(15);
    EXPECT_EQ(firedAt, (std::vector<std::uint32_t>{0xFFFFFFFAu}));
    // The 30 ms timer fires at elapsed 30, which is 2^32 + 14 and wraps to 14. The cancelled 20 ms
    // timer would have pushed a 1 at elapsed 20.
    timers.advance(100);
    EXPECT_EQ(firedAt, (std::vector<std::uint32_t>{0xFFFFFFFAu, 14u}));
    EXPECT_EQ(timers.now(), 0xFFFFFFF0u + 115u);
    EXPECT_TRUE(timers.pendingDelays().empty());
}

} // namespace
