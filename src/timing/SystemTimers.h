// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "timing/Timers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace timing {

// The real clock and timers: CLOCK_MONOTONIC milliseconds, and one timer thread
// that runs every one-shot callback in deadline order.
class SystemTimers final : public Timers {
public:
    SystemTimers();
    ~SystemTimers() override;

    std::uint32_t now() const override;
    std::int64_t NowNs() const override { return SteadyNowNs(); }
    void requestTightTiming() override;
    void releaseTightTiming() override;
    int tightTimingRequests() const override { return tightTimingRequests_.load(); }
    TimerId startOneShot(std::uint32_t delayMs, std::function<void()> callback) override;
    bool cancel(TimerId id) override;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        TimerId id;
        std::function<void()> callback;
    };

    void RunTimerThread();

    // Any thread; counts requestTightTiming() minus releaseTightTiming().
    std::atomic<int> tightTimingRequests_{0};

    // Everything below is guarded by mutex_; the timer thread and the callers
    // of startOneShot()/cancel() meet there.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, Pending> queue_;
    TimerId nextId_ = 1;
    TimerId running_ = kNoTimer; // the callback running right now, if any
    bool stopping_ = false;

    std::thread thread_; // last member: it starts once the rest exists
};

} // namespace timing
