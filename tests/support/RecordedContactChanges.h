// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/ContactListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <utility>
#include <vector>

namespace testing_support {

// A contact listener that keeps every change it is told of, for tests that
// watch a paddle without a window around them.
class RecordedContactChanges final : public key::ContactListener {
public:
    struct Change {
        key::Contact Contact;
        bool Closed;
        std::uint32_t ElapsedMs;
        bool operator==(const Change&) const = default;
    };

    void ContactChanged(key::Contact contact, bool closed, std::uint32_t elapsedMs) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            changes_.push_back({contact, closed, elapsedMs});
            hook = std::exchange(afterNext_, nullptr);
            told_.notify_all();
        }
        if (hook)
            hook();
    }

    // Runs once, on the watcher's thread, just after the next change is kept.
    void AfterNextChange(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        afterNext_ = std::move(hook);
    }

    // Waits until at least count changes arrived (or a generous limit passed,
    // so a fault fails the test instead of hanging it), and returns them all.
    std::vector<Change> Await(std::size_t count) {
        std::unique_lock lock(mutex_);
        told_.wait_for(lock, std::chrono::seconds(10), [&] { return changes_.size() >= count; });
        return changes_;
    }

    std::vector<Change> Changes() {
        std::lock_guard lock(mutex_);
        return changes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable told_;
    std::vector<Change> changes_;
    std::function<void()> afterNext_;
};

inline std::ostream& operator<<(std::ostream& out, const RecordedContactChanges::Change& change) {
    return out << (change.Contact == key::Contact::Dit ? "dit " : "dah ")
               << (change.Closed ? "closed" : "open") << " at " << change.ElapsedMs;
}

} // namespace testing_support
