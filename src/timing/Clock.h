// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <chrono>
#include <cstdint>

namespace timing {

// Nanoseconds of the machine's steady (monotonic) clock: the time base the
// sound devices publish their timing in.
inline std::int64_t SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A monotonic clock in nanoseconds, on the steady clock's time base. Whatever
// reads the time is handed one, so a test can move it by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowNs() const = 0;
};

// The machine's steady clock.
class SteadyClock final : public Clock {
public:
    std::int64_t NowNs() const override { return SteadyNowNs(); }
};

} // namespace timing
