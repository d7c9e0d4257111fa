// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/KeyChangeListener.h"
#include "key/KeyPort.h"
#include "timing/Timers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace key {

// The thread of one recording that waits for each change of DSR, stamps it
// in milliseconds against the recording's time base and tells the listener.
// The stamp is taken here, as the wait returns, so however long the
// listener's consumers take, the log keeps the key's timing.
//
// It starts watching when constructed. To end it: RequestStop(), then close
// the port (which ends a wait under way), then destroy it (which joins).
class KeyWatcher {
public:
    KeyWatcher(KeyPort& port, const timing::Timers& clock, KeyChangeListener& listener);
    ~KeyWatcher();
    KeyWatcher(const KeyWatcher&) = delete;
    KeyWatcher& operator=(const KeyWatcher&) = delete;

    // Any thread: the watcher reports no change after the one under way.
    void RequestStop();
    // Any thread: the next change starts a new time base (its time is 0).
    void RestartTimeBase() { timeBase_.store(kNoTimeBase); }

private:
    // The time base value that means "not set: the next change starts one".
    static constexpr std::uint32_t kNoTimeBase = 0xFFFFFFFFu;

    void Run();
    // After a failed wait, while the port is still open: a pause before the
    // next try, so a device that fails every wait at once (unplugged) costs
    // no processor time. The pause grows while the waits keep failing, and
    // RequestStop() cuts it short. A change meanwhile is still caught by the
    // next wait.
    void PauseAfterFailedWait();
    bool StopRequested() const { return stopping_.load(std::memory_order_acquire); }

    KeyPort& port_;
    const timing::Timers& clock_;
    KeyChangeListener& listener_;
    // The clock reading at the first change since the start or the last restart.
    std::atomic<std::uint32_t> timeBase_{kNoTimeBase};
    std::atomic<bool> stopping_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseCut_;
    int failedWaits_ = 0; // watcher thread only
    std::thread thread_;  // last: it starts once the rest exists
};

} // namespace key
