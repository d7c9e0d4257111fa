// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "timing/Clock.h"

#include <cstdint>
#include <functional>

namespace timing {

using TimerId = std::uint32_t;
constexpr TimerId kNoTimer = 0;

// The millisecond clock, timer resolution requests and one-shot timers that
// the program's timing code is written against, on the same time base as the
// nanosecond clock. The program gets one instance at start-up; tests hand in
// a manual one and move time by hand.
class Timers : public Clock {
public:
    virtual ~Timers() = default;

    // Milliseconds of a monotonic clock as an unsigned 32-bit count: it wraps
    // after about 49.7 days, so elapsed times are differences modulo 2^32.
    virtual std::uint32_t now() const = 0;

    // A request, from the thread that walks a playback or logs a recording,
    // that its own waits end close to their deadline (1 ms resolution) while
    // the request is held. Requests are counted and must be balanced;
    // tightTimingRequests() lets tests check that they are.
    virtual void requestTightTiming() = 0;
    virtual void releaseTightTiming() = 0;
    virtual int tightTimingRequests() const = 0;

    // Runs callback once, delayMs milliseconds from now, on the timer thread.
    virtual TimerId startOneShot(std::uint32_t delayMs, std::function<void()> callback) = 0;
    // Stops a timer that has not fired yet; returns false when it had already
    // fired or never existed. When cancel() returns, the callback is not running
    // and will not run (unless cancel() is called from the callback itself).
    virtual bool cancel(TimerId id) = 0;
};

} // namespace timing
