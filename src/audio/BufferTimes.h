// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace audio {

// The latest buffers an output rendered, each with the time the stream
// gave for it and the time the renderer's loop made of it: what a
// measurement of the sound's latency times a sample by, beside the loop's
// estimate, and how far the loop strays from the stream. Written by the
// rendering thread only (real-time safe: atomics, no lock), read anywhere.
class BufferTimes {
public:
    struct Buffer {
        std::int64_t firstSample = 0; // mix sample at the buffer's first frame
        std::int64_t streamNs = 0;    // the stream's time of that frame
        std::int64_t loopNs = 0;      // the loop's
    };

    // Enough for four seconds of 2 ms buffers.
    static constexpr std::size_t kKept = 2048;

    void Record(const Buffer& buffer) {
        const std::uint64_t index = written_.load(std::memory_order_relaxed);
        Slot& slot = slots_[index % kKept];
        // A sequence lock per slot, odd while it is written; sequentially
        // consistent throughout (no fences, which ThreadSanitizer cannot
        // follow), so a reader sees one order of all five stores.
        const std::uint32_t seq = slot.seq.load();
        slot.seq.store(seq + 1);
        slot.firstSample.store(buffer.firstSample);
        slot.streamNs.store(buffer.streamNs);
        slot.loopNs.store(buffer.loopNs);
        slot.seq.store(seq + 2);
        written_.store(index + 1);
    }

    // The latest buffer that starts at or before mix sample `sample`: the
    // one that holds it, once it has been rendered. Nothing once it is no
    // longer kept.
    std::optional<Buffer> Holding(std::int64_t sample) const {
        const std::uint64_t written = written_.load();
        const std::uint64_t oldest = written > kKept ? written - kKept + 1 : 0;
        for (std::uint64_t index = written; index-- > oldest;) {
            const std::optional<Buffer> buffer = Read(index);
            if (!buffer)
                return std::nullopt;
            if (buffer->firstSample <= sample)
                return buffer;
        }
        return std::nullopt;
    }

    std::uint64_t Written() const { return written_.load(); }
    // Buffer number `index`, while it is kept.
    std::optional<Buffer> Read(std::uint64_t index) const {
        const Slot& slot = slots_[index % kKept];
        for (int attempt = 0; attempt < 4; ++attempt) {
            const std::uint32_t before = slot.seq.load();
            const Buffer buffer{slot.firstSample.load(), slot.streamNs.load(), slot.loopNs.load()};
            if (before % 2 == 0 && slot.seq.load() == before && written_.load() - index <= kKept)
                return buffer;
        }
        return std::nullopt;
    }

private:
    struct Slot {
        std::atomic<std::uint32_t> seq{0};
        std::atomic<std::int64_t> firstSample{0}, streamNs{0}, loopNs{0};
    };
    std::array<Slot, kKept> slots_{};
    std::atomic<std::uint64_t> written_{0};
};

} // namespace audio
