// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "timing/Timers.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// A clock that moves only when a test says so, and one-shot timers that fire
// on the test's thread as advance() passes their deadlines, in deadline order.
class ManualTimers final : public timing::Timers {
public:
    explicit ManualTimers(std::uint32_t start = 1000) : start_(start), now_(start) {}

    std::uint32_t now() const override { return now_.load(); }
    // The same time in nanoseconds, counted from the start without wrapping.
    std::int64_t NowNs() const override {
        return (start_ + static_cast<std::int64_t>(elapsed_.load())) * 1'000'000;
    }
    void set(std::uint32_t ms) { now_.store(ms); }

    void requestTightTiming() override { ++tightTimingRequests_; }
    void releaseTightTiming() override { --tightTimingRequests_; }
    int tightTimingRequests() const override { return tightTimingRequests_.load(); }

    timing::TimerId startOneShot(std::uint32_t delayMs, std::function<void()> callback) override {
        std::lock_guard lock(mutex_);
        const timing::TimerId id = nextId_++;
        // Deadlines are kept as 64-bit offsets from the start so that a test
        // may run the 32-bit clock across its wrap.
        pending_.emplace(elapsed_ + delayMs, Pending{id, delayMs, std::move(callback)});
        return id;
    }

    bool cancel(timing::TimerId id) override {
        std::lock_guard lock(mutex_);
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->second.id == id) {
                pending_.erase(it);
                return true;
            }
        }
        return false;
    }

    // Moves the clock forward by ms, firing every timer that falls due on the way.
    void advance(std::uint32_t ms) {
        const std::uint64_t target = elapsed_ + ms;
        for (;;) {
            Pending due;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty() || pending_.begin()->first > target)
                    break;
                auto first = pending_.begin();
                now_.fetch_add(static_cast<std::uint32_t>(first->first - elapsed_));
                elapsed_ = first->first;
                due = std::move(first->second);
                pending_.erase(first);
            }
            due.callback();
        }
        std::lock_guard lock(mutex_);
        now_.fetch_add(static_cast<std::uint32_t>(target - elapsed_));
        elapsed_ = target;
    }

    // The delays of the timers still pending, in deadline order.
    std::vector<std::uint32_t> pendingDelays() const {
        std::lock_guard lock(mutex_);
        std::vector<std::uint32_t> delays;
        for (const auto& entry : pending_)
            delays.push_back(entry.second.delayMs);
        return delays;
    }

private:
    struct Pending {
        timing::TimerId id = timing::kNoTimer;
        std::uint32_t delayMs = 0;
        std::function<void()> callback;
    };

    const std::int64_t start_;
    std::atomic<std::uint32_t> now_;
    std::atomic<int> tightTimingRequests_{0};
    mutable std::mutex mutex_;
    // Changed under mutex_ only; atomic so NowNs() may read it from any thread.
    std::atomic<std::uint64_t> elapsed_{0};
    timing::TimerId nextId_ = 1;
    std::multimap<std::uint64_t, Pending> pending_;
};

} // namespace testing_support
