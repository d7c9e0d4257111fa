// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/KeyChangeCodec.h"

namespace sessions {

namespace {

// Seven bits a byte: a step of a 64-bit zigzag number needs ten at most.
constexpr int kLongestNumberBytes = 10;

void AppendNumber(std::string& out, std::uint64_t number) {
    // Low seven bits come first, and a set high bit means another byte follows. For example, 300
    // is written as 0xAC then 0x02.
    while (number >= 0x80) {
        out += static_cast<char>((number & 0x7f) | 0x80);
        number >>= 7;
    }
    out += static_cast<char>(number);
}

std::uint64_t Zigzag(std::int64_t value) {
    // The arithmetic shift gives all ones for a negative value and zero otherwise, so 0, -1, 1, -2
    // map to 0, 1, 2, 3.
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t Unzigzag(std::uint64_t value) {
    // This reverses Zigzag: the low bit gives the sign and the rest gives the magnitude.
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

} // namespace

std::string PackKeyChanges(const std::vector<keylog::KeyChange>& changes) {
    std::string packed;
    packed.reserve(changes.size() * 3);
    std::int64_t before = 0;
    for (const keylog::KeyChange& change : changes) {
        // For example, a change going down at 300 ms, following one at 0 ms, gives Zigzag(300) =
        // 600. That becomes (600 << 1) | 1 = 1201, written as the bytes 0xB1 0x09.
        const std::uint64_t step = Zigzag(change.timeMs - before);
        AppendNumber(packed, (step << 1) | (change.down ? 1 : 0));
        before = change.timeMs;
    }
    return packed;
}

std::optional<std::vector<keylog::KeyChange>> UnpackKeyChanges(std::string_view chunk) {
    std::vector<keylog::KeyChange> changes;
    std::int64_t time = 0;
    std::size_t at = 0;
    while (at < chunk.size()) {
        std::uint64_t number = 0;
        int bytes = 0;
        for (;;) {
            // A number still open at the end of the chunk, or longer than ten bytes, means the
            // bytes are not a chunk.
            if (at >= chunk.size() || bytes == kLongestNumberBytes)
                return std::nullopt;
            const auto byte = static_cast<unsigned char>(chunk[at++]);
            number |= static_cast<std::uint64_t>(byte & 0x7f) << (7 * bytes);
            ++bytes;
            if (!(byte & 0x80))
                break;
        }
        // The low bit holds the state, so it is shifted off before the step is unzigzagged.
        const std::int64_t step = Unzigzag(number >> 1);
        // Both within a log's times, so the sum cannot overflow.
        if (step < kEarliestTimeMs - kLatestTimeMs || step > kLatestTimeMs - kEarliestTimeMs)
            return std::nullopt;
        time += step;
        if (time < kEarliestTimeMs || time > kLatestTimeMs)
            return std::nullopt;
        // The low bit of the number is the key state, down when it is set.
        changes.push_back({time, (number & 1) != 0});
    }
    return changes;
}

} // namespace sessions
