// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeyWatcher.h"

#include <algorithm>
#include <chrono>

namespace key {

namespace {
constexpr auto kFirstRetryPause = std::chrono::milliseconds(5);
constexpr auto kLongestRetryPause = std::chrono::milliseconds(100);
} // namespace

KeyWatcher::KeyWatcher(KeyPort& port, const timing::Timers& clock, KeyChangeListener& listener)
    : port_(port), clock_(clock), listener_(listener), thread_([this] { Run(); }) {}

KeyWatcher::~KeyWatcher() {
    RequestStop();
    if (thread_.joinable())
        thread_.join();
}

void KeyWatcher::RequestStop() {
    {
        // Under the lock, so a pause about to begin sees the request.
        std::lock_guard lock(pauseMutex_);
        stopping_.store(true, std::memory_order_release);
    }
    pauseCut_.notify_all();
}

void KeyWatcher::Run() {
    for (;;) {
        if (!port_.IsOpen() || StopRequested())
            return;
        if (!port_.WaitDsrChange()) {
            PauseAfterFailedWait();
            continue;
        }
        failedWaits_ = 0;
        // The time base seen or set here is the one this change is measured
        // against, whatever a restart does meanwhile.
        std::uint32_t timeBase = timeBase_.load();
        if (timeBase == kNoTimeBase) {
            timeBase = clock_.now();
            timeBase_.store(timeBase);
        }
        const bool keyDown = port_.Dsr();
        const std::uint32_t now = clock_.now();
        listener_.KeyChanged(keyDown, now - timeBase); // modulo 2^32 across the clock's wrap
    }
}

void KeyWatcher::PauseAfterFailedWait() {
    if (!port_.IsOpen() || StopRequested())
        return;
    const auto pause =
        std::min(kFirstRetryPause * (1 << std::min(failedWaits_, 5)), kLongestRetryPause);
    ++failedWaits_;
    std::unique_lock lock(pauseMutex_);
    pauseCut_.wait_for(lock, pause, [this] { return StopRequested(); });
}

} // namespace key
