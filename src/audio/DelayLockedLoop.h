// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace audio {

// Smooths the times at which an audio callback runs into a steady clock of
// its buffers: a second-order delay-locked loop, so scheduling jitter of a
// single callback does not move the times later starts are placed by.
// Buffers are counted in periods, the loop's unit of time; a buffer may be
// any number of them, fractions too, when the stream chooses its sizes.
class DelayLockedLoop {
public:
    // outlierPeriods: how far off the loop, in periods, a callback is taken
    // for an outlier rather than for the clock's own drift; coastPeriods:
    // how long, in periods, the loop runs on through outliers before it
    // takes them for a lasting offset.
    DelayLockedLoop(double periodSeconds, double bandwidthHz, double outlierPeriods = 1,
                    double coastPeriods = 8)
        : outlierPeriods_(outlierPeriods), coastPeriods_(coastPeriods),
          omegaPerPeriod_(2 * std::numbers::pi * bandwidthHz * periodSeconds),
          periodNs_(periodSeconds * 1e9) {}

    // Feeds the time this callback ran, its buffer `periods` periods long;
    // returns the smoothed time of it.
    //
    // A callback far off the loop is an outlier: a stall and the burst of
    // catch-up callbacks after it say nothing about the device's clock, so
    // the loop runs on at its own pace through them. Only a lasting offset
    // (the stream restarted) or the first call sets it anew.
    std::int64_t Update(std::int64_t nowNs, double periods = 1) {
        const double error = static_cast<double>(nowNs) - next_;
        if (locked_ && std::abs(error) > outlierPeriods_ * periodNs_ && coasted_ < coastPeriods_) {
            coasted_ += periods;
            current_ = next_;
            next_ += step_ * periods;
            lastPeriods_ = periods;
            return static_cast<std::int64_t>(current_);
        }
        if (!locked_ || coasted_ >= coastPeriods_) {
            // A stream that restarted runs on the same clock: the pace the
            // loop has learned holds, only the offset is new.
            if (!locked_)
                step_ = periodNs_;
            locked_ = true;
            coasted_ = 0;
            current_ = static_cast<double>(nowNs);
            next_ = current_ + step_ * periods;
            lastPeriods_ = periods;
            return nowNs;
        }
        coasted_ = 0;
        // The error built up over the previous buffer: the loop's gains are
        // those of a loop updated once per buffer of that length, and the
        // step it corrects is per period.
        const double omega = std::min(omegaPerPeriod_ * lastPeriods_, kLargestOmega);
        current_ = next_;
        next_ += std::sqrt(2.0) * omega * error + step_ * periods;
        step_ += omega * omega * error / lastPeriods_;
        lastPeriods_ = periods;
        return static_cast<std::int64_t>(current_);
    }

private:
    // Beyond it the loop would overshoot: a bandwidth near the update rate.
    static constexpr double kLargestOmega = 0.5;

    double outlierPeriods_;
    double coastPeriods_;
    double omegaPerPeriod_;
    double periodNs_;
    double coasted_ = 0; // periods run through outliers in a row
    bool locked_ = false;
    double current_ = 0, next_ = 0, step_ = 0, lastPeriods_ = 1;
};

} // namespace audio
