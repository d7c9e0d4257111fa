// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/ToneDetector.h"

#include "tone/Rates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace listening {

namespace {
// The frequency is moved every 10 ms, by a quarter of the error measured
// over them: a drift of hertz per second is followed, a noisy measure is
// not jumped at.
constexpr int kFollowSamples = tone::kMixRate / 100;
constexpr double kFollowGain = 0.25;
} // namespace

std::complex<double> ToneDetector::MovingAverage::Next(std::complex<double> value, int length) {
    sum += value - line[static_cast<std::size_t>(at)];
    line[static_cast<std::size_t>(at)] = value;
    at = (at + 1) % length;
    return sum / double(length);
}

ToneDetector::ToneDetector(double hz, int averageLength)
    : length_(std::clamp(averageLength, 1, kNarrowAverageLength)), startHz_(hz), hz_(hz) {}

float ToneDetector::Process(float sample) {
    const double angle = 2 * std::numbers::pi * phase_;
    std::complex<double> baseband =
        double(sample) * std::complex<double>(std::cos(angle), -std::sin(angle));
    phase_ += hz_ / tone::kMixRate;
    phase_ -= std::floor(phase_);
    for (MovingAverage& average : averages_)
        baseband = average.Next(baseband, length_);
    // Twice the magnitude: the mixing halves the tone's amplitude.
    const auto envelope = static_cast<float>(2 * std::abs(baseband));

    // The turning over the recent samples: the tone's offset from hz_.
    std::complex<double>& past = recent_[static_cast<std::size_t>(recentAt_)];
    if (following_)
        turning_ += baseband * std::conj(past);
    past = baseband;
    recentAt_ = (recentAt_ + 1) % int(recent_.size());
    if (following_ && ++turningSamples_ >= kFollowSamples) {
        const double offsetHz =
            std::arg(turning_) / (2 * std::numbers::pi) * tone::kMixRate / double(recent_.size());
        hz_ = std::clamp(hz_ + kFollowGain * offsetHz, startHz_ - kMostDriftHz,
                         startHz_ + kMostDriftHz);
        turning_ = {};
        turningSamples_ = 0;
    }
    return envelope;
}

} // namespace listening
