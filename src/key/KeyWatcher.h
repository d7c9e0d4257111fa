// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/ContactListener.h"
#include "key/KeyPort.h"
#include "log/KeyChange.h"
#include "timing/Timers.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace key {

// The thread of one recording that waits for each change of the key's lines,
// stamps it in milliseconds against the recording's time base and tells the
// listener. The stamp is taken here, as the wait returns, so however long the
// listener's consumers take, the log keeps the key's timing.
//
// A straight key is watched on DSR: each change is told to a
// KeyChangeListener with the level read after it, so a bounce quicker than
// the watcher wakes is told as two changes to the same level.
//
// A paddle is watched on DSR (dit) and CTS (dah) with one wait for both and
// one read of both after it; each contact whose level differs from what the
// listener was told last is told to a ContactListener, the dit before the dah
// when both changed, both with the same stamp. Nothing is told of a contact
// until it first closes: one held through the opening is told closed with the
// next change of either line, or not at all if it merely opens. When the
// device vanishes (a wait fails and the lines can no longer be read) each
// contact told closed is told open, stamped as that is found, so no tone is
// left sounding; the watcher then keeps retrying at its paced rate until it
// is stopped, as for a straight key.
//
// Either way a stop tells nothing more after the change under way: the owner
// ends whatever it holds. It starts watching when constructed. To end it:
// RequestStop(), then close the port (which ends a wait under way), then
// destroy it (which joins).
class KeyWatcher {
public:
    // A straight key on DSR.
    KeyWatcher(KeyPort& port, const timing::Timers& clock, keylog::KeyChangeListener& listener);
    // A paddle, dit on DSR and dah on CTS.
    KeyWatcher(KeyPort& port, const timing::Timers& clock, ContactListener& listener);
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
    void TellKey();
    void TellContacts();
    // The time base a change at changeTime is measured against: the one seen
    // here, or changeTime when none is set, whatever a restart does meanwhile.
    std::uint32_t TimeBaseFor(std::uint32_t changeTime);
    // After a failed wait, while the port is still open: a pause before the
    // next try, so a device that fails every wait at once (unplugged) costs
    // no processor time. The pause grows while the waits keep failing, and
    // RequestStop() cuts it short. A change meanwhile is still caught by the
    // next wait.
    void PauseAfterFailedWait();
    bool StopRequested() const { return stopping_.load(std::memory_order_acquire); }

    KeyPort& port_;
    const timing::Timers& clock_;
    // Exactly one is set: the straight key's listener or the paddle's.
    keylog::KeyChangeListener* const keyListener_ = nullptr;
    ContactListener* const contactListener_ = nullptr;
    const unsigned watchedLines_; // ModemLine bits
    // The clock reading at the first change since the start or the last restart.
    std::atomic<std::uint32_t> timeBase_{kNoTimeBase};
    std::atomic<bool> stopping_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseCut_;
    int failedWaits_ = 0;          // watcher thread only
    unsigned toldClosedLines_ = 0; // watcher thread only: the paddle's lines told closed
    std::thread thread_;           // last: it starts once the rest exists
};

} // namespace key
