// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace audio {

// Smooths the times at which an audio callback runs into a steady clock of
// its periods: a second-order delay-locked loop, so scheduling jitter of a
// single callback does not move the times later starts are placed by.
class DelayLockedLoop {
public:
    // outlierPeriods: how far off the loop, in periods, a callback is taken
    // for an outlier rather than for the clock's own drift.
    DelayLockedLoop(double periodSeconds, double bandwidthHz, double outlierPeriods = 1)
        : outlierPeriods_(outlierPeriods) {
        const double omega = 2 * std::numbers::pi * bandwidthHz * periodSeconds;
        FB = std::sqrt(2.0) * omega;
        FC = omega * omega;
        periodNs_ = periodSeconds * 1e9;
    }

    // Feeds the time this callback ran; returns the smoothed time of it.
    //
    // A callback far off the loop is an outlier: a stall and the burst of
    // catch-up callbacks after it say nothing about the device's clock, so
    // the loop runs on at its own pace through them. Only a lasting offset
    // (the stream restarted) or the first call sets it anew.
    std::int64_t Update(std::int64_t nowNs) {
        const double error = static_cast<double>(nowNs) - next_;
        if (locked_ && std::abs(error) > outlierPeriods_ * periodNs_ &&
            ++outliers_ <= kOutliersBeforeReset) {
            current_ = next_;
            next_ += step_;
            return static_cast<std::int64_t>(current_);
        }
        if (!locked_ || outliers_ > kOutliersBeforeReset) {
            locked_ = true;
            outliers_ = 0;
            current_ = static_cast<double>(nowNs);
            next_ = current_ + periodNs_;
            step_ = periodNs_;
            return nowNs;
        }
        outliers_ = 0;
        current_ = next_;
        next_ += FB * error + step_;
        step_ += FC * error;
        return static_cast<std::int64_t>(current_);
    }

private:
    static constexpr int kOutliersBeforeReset = 8;

    double outlierPeriods_;
    double FB = 0, FC = 0, periodNs_ = 0;
    int outliers_ = 0;
    bool locked_ = false;
    double current_ = 0, next_ = 0, step_ = 0;
};

} // namespace audio
