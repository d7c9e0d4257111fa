// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "tone/ToneSynthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tone {

namespace {

double Envelope(int index, int j) {
    if (index == kAttackIndex)
        return (static_cast<double>(j + 1) / 100.0) * 10.0;
    if (index == kReleaseIndex)
        return static_cast<double>(100 - 10 * j) / 100.0;
    return 1.0;
}

std::vector<std::uint8_t> Buffer(int index) {
    std::vector<std::uint8_t> block(kSamplesPerBuffer);
    block.resize(static_cast<std::size_t>(SynthesizeBuffer(index, block.data())));
    return block;
}

// The attack's and the release's sample counts, as SynthesizeBuffer makes them.
constexpr int kAttackLength = 11;
constexpr int kReleaseLength = 12;

} // namespace

int SynthesizeBuffer(int index, std::uint8_t* block) {
    for (int j = 0; j < kSamplesPerBuffer; ++j) {
        const int phaseDegrees = (j % kSamplesPerCycle) * (360 / kSamplesPerCycle);
        const double envelope = Envelope(index, j);
        const double clamped = envelope > 1.0 ? 1.0 : (envelope < 0.0 ? 0.0 : envelope);
        const double angle = (1.0 / 180.0) * phaseDegrees * std::numbers::pi;
        const double value = std::sin(angle) * kAmplitude * clamped + kRestLevel;
        const auto sample = static_cast<std::uint8_t>(static_cast<int>(value)); // truncation
        block[j] = sample;
        // The envelope has run past its range and the wave is back at rest:
        // the buffer ends with this sample.
        if ((envelope > 1.0 || envelope < 0.0) && sample == kRestLevel)
            return j + 1;
    }
    return kSamplesPerBuffer;
}

ToneShape Shape() {
    ToneShape shape;
    shape.attack = Buffer(kAttackIndex);
    // Every sustain buffer is ten copies of one cycle that starts at phase 0.
    const std::vector<std::uint8_t> sustain = Buffer(1);
    shape.cycle.assign(sustain.begin(), sustain.begin() + kSamplesPerCycle);
    shape.release = Buffer(kReleaseIndex);
    return shape;
}

TimedPlan PlanTimed(std::int32_t durationMs) {
    const std::int64_t samples = std::int64_t{durationMs} * kMixRate / 1000;          // s
    const std::int64_t rest = samples - kAttackLength;                                // r
    const std::int64_t repeats = std::max<std::int64_t>(0, rest / kSamplesPerBuffer); // k
    const std::int64_t remainder = std::max<std::int64_t>(0, rest - repeats * kSamplesPerBuffer);
    return {repeats, static_cast<std::uint32_t>(remainder / kSamplesPerCycle * kSamplesPerCycle)};
}

std::int64_t TimedToneSamples(std::int32_t durationMs) {
    return kAttackLength + PlanTimed(durationMs).SustainSamples() + kReleaseLength;
}

} // namespace tone
