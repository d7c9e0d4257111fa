// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace testing_support {

// Every change a listener is told of, kept in order, for tests that watch a
// key from another thread than the one it is told on.
template <class Change> class RecordedChanges {
public:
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

    // Runs once, on the telling thread, just after the next change is kept.
    void AfterNextChange(std::function<void()> hook) {
        std::lock_guard lock(mutex_);
        afterNext_ = std::move(hook);
    }

protected:
    void Keep(const Change& change) {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            changes_.push_back(change);
            hook = std::exchange(afterNext_, nullptr);
            told_.notify_all();
        }
        if (hook)
            hook();
    }

private:
    std::mutex mutex_;
    std::condition_variable told_;
    std::vector<Change> changes_;
    std::function<void()> afterNext_;
};

} // namespace testing_support
