// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/KeyChangeListener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace testing_support {

// A key change listener that keeps every change it is told of, for tests
// that watch a key without a window around them.
class RecordedKeyChanges final : public key::KeyChangeListener {
public:
    using Change = std::pair<bool, std::uint32_t>; // down, elapsed ms

    void KeyChanged(bool down, std::uint32_t elapsedMs) override {
        std::lock_guard lock(mutex_);
        changes_.emplace_back(down, elapsedMs);
        told_.notify_all();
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
};

} // namespace testing_support
