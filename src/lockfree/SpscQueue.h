// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lockfree {

// A bounded queue from one producer thread to one consumer thread, without
// locks or allocation: the audio callback may take from it. A push onto a
// full queue is refused, never blocks and never overwrites.
template <class T, std::size_t Capacity> class SpscQueue {
    static_assert(Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // Producer: false when fewer than `keepFree` slots would be left free.
    bool TryPush(const T& item, std::size_t keepFree = 0) {
        const std::uint64_t tail = tail_.load(std::memory_order_relaxed);
        const std::uint64_t head = head_.load(std::memory_order_acquire);
        if (tail - head + 1 + keepFree > Capacity)
            return false;
        slots_[tail % Capacity] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer.
    bool TryPop(T& item) {
        const std::uint64_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return false;
        item = slots_[head % Capacity];
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, Capacity> slots_{};
    // Counts that never wrap in practice (2^64 commands); the slot is count % Capacity.
    alignas(64) std::atomic<std::uint64_t> head_{0}; // written by the consumer
    alignas(64) std::atomic<std::uint64_t> tail_{0}; // written by the producer
};

} // namespace lockfree
