// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "timing/SystemTimers.h"

#include <sys/prctl.h>
#include <time.h>

namespace timing {

namespace {
// Timer slack of a thread whose wake-ups must land within the millisecond.
constexpr unsigned long kTightSlackNs = 1000;
} // namespace

SystemTimers::SystemTimers() : thread_(&SystemTimers::RunTimerThread, this) {}

SystemTimers::~SystemTimers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::uint32_t SystemTimers::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

// Timer slack is a per-thread setting (and new threads inherit it from their
// creator): the requesting thread's waits get a tight slack while a request
// is held, and the default slack back when the last request is released.
void SystemTimers::requestTightTiming() {
    if (tightTimingRequests_.fetch_add(1) == 0)
        prctl(PR_SET_TIMERSLACK, kTightSlackNs, 0, 0, 0);
}

void SystemTimers::releaseTightTiming() {
    if (tightTimingRequests_.fetch_sub(1) == 1)
        prctl(PR_SET_TIMERSLACK, 0, 0, 0, 0); // 0 restores the default slack
}

TimerId SystemTimers::startOneShot(std::uint32_t delayMs, std::function<void()> callback) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(delayMs);
    TimerId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        if (nextId_ == kNoTimer)
            nextId_ = 1;
        queue_.emplace(deadline, Pending{id, std::move(callback)});
    }
    changed_.notify_all();
    return id;
}

bool SystemTimers::cancel(TimerId id) {
    if (id == kNoTimer)
        return false;
    std::unique_lock lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->second.id == id) {
            queue_.erase(it);
            return true;
        }
    }
    if (running_ == id && std::this_thread::get_id() != thread_.get_id())
        changed_.wait(lock, [&] { return running_ != id; });
    return false;
}

void SystemTimers::RunTimerThread() {
    prctl(PR_SET_TIMERSLACK, kTightSlackNs, 0, 0, 0);
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            changed_.wait(lock);
            continue;
        }
        const auto first = queue_.begin();
        if (Clock::now() < first->first) {
            changed_.wait_until(lock, first->first);
            continue;
        }
        Pending due = std::move(first->second);
        queue_.erase(first);
        running_ = due.id;
        lock.unlock();
        try {
            due.callback();
        } catch (...) {
            // A timer callback only posts a message; should one throw, the
            // timer thread must go on serving the others.
        }
        lock.lock();
        running_ = kNoTimer;
        changed_.notify_all();
    }
}

} // namespace timing
