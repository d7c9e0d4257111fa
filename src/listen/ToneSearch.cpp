// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/ToneSearch.h"

#include "tone/Rates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace listening {

namespace {

// Frequencies are tried this far apart: a third of the Hann window's main
// lobe, so a tone between two is never missed.
constexpr double kStepHz = 5;
// A peak stands out when it is this far above its block's median power:
// far above noise, which rarely peaks 12 dB over its own median.
constexpr double kStandsOutRatio = 16; // 12 dB
// A drifting tone spreads over neighbouring frequencies; its evidence is
// taken together over this many steps either side.
constexpr int kDriftSteps = 4; // +-20 Hz

} // namespace

ToneSearch::ToneSearch(double minHz, double maxHz)
    : minHz_(minHz), stepHz_(kStepHz), window_(kBlock) {
    const auto count = static_cast<std::size_t>(std::floor((maxHz - minHz) / kStepHz)) + 1;
    evidence_.assign(count, 0);
    power_.assign(count, 0);
    blocks_.assign(count, 0);
    for (int n = 0; n < kBlock; ++n)
        window_[static_cast<std::size_t>(n)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / kBlock));
}

void ToneSearch::Add(const float* block) {
    // Digital silence holds nothing and costs nothing.
    if (std::all_of(block, block + kBlock, [](float sample) { return sample == 0.0f; }))
        return;
    // The power at each frequency (Goertzel, windowed).
    std::vector<double> power(evidence_.size());
    for (std::size_t k = 0; k < power.size(); ++k) {
        const double w = 2 * std::numbers::pi * (minHz_ + stepHz_ * double(k)) / tone::kMixRate;
        const double coefficient = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (int n = 0; n < kBlock; ++n) {
            const double s0 =
                block[n] * window_[static_cast<std::size_t>(n)] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        power[k] = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }
    std::vector<double> sorted = power;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2),
                     sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto peak = static_cast<std::size_t>(
        std::distance(power.begin(), std::max_element(power.begin(), power.end())));
    if (!(power[peak] > kStandsOutRatio * median))
        return;
    evidence_[peak] += power[peak];
    ++peakBlocks_;
    blocks_[peak] += 1;
    for (std::size_t k = 0; k < power.size(); ++k)
        power_[k] += power[k];
}

std::optional<ToneSearch::Found> ToneSearch::Best() const {
    const auto count = static_cast<int>(evidence_.size());
    int best = -1;
    double bestEvidence = 0;
    for (int k = 0; k < count; ++k) {
        double evidence = 0;
        for (int j = std::max(0, k - kDriftSteps); j <= std::min(count - 1, k + kDriftSteps); ++j)
            evidence += evidence_[static_cast<std::size_t>(j)];
        // Of equal evidence, the frequency that itself stood out most.
        if (evidence > bestEvidence ||
            (evidence == bestEvidence && best >= 0 && evidence > 0 &&
             blocks_[static_cast<std::size_t>(k)] > blocks_[static_cast<std::size_t>(best)])) {
            bestEvidence = evidence;
            best = k;
        }
    }
    if (best < 0)
        return std::nullopt;
    // The centre of the neighbourhood's peak in the summed power, between
    // steps by a parabola through the logarithms.
    int centre = best;
    for (int j = std::max(0, best - kDriftSteps); j <= std::min(count - 1, best + kDriftSteps); ++j)
        if (power_[static_cast<std::size_t>(j)] > power_[static_cast<std::size_t>(centre)])
            centre = j;
    double offset = 0;
    if (centre > 0 && centre < count - 1) {
        const double a = std::log(power_[static_cast<std::size_t>(centre - 1)] + 1e-30);
        const double b = std::log(power_[static_cast<std::size_t>(centre)] + 1e-30);
        const double c = std::log(power_[static_cast<std::size_t>(centre + 1)] + 1e-30);
        const double curvature = a - 2 * b + c;
        if (curvature < 0)
            offset = std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
    }
    int toneBlocks = 0;
    for (int j = std::max(0, best - kDriftSteps); j <= std::min(count - 1, best + kDriftSteps); ++j)
        toneBlocks += blocks_[static_cast<std::size_t>(j)];
    return Found{minHz_ + stepHz_ * (centre + offset), bestEvidence, toneBlocks,
                 double(toneBlocks) / peakBlocks_};
}

} // namespace listening
