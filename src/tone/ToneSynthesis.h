// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "tone/Rates.h"
#include "tone/ToneShape.h"

#include <cstdint>

// The one tone of the program: a sine at kToneHz, unsigned 8-bit samples at
// the mix rate, built from eight short buffers: an attack whose level rises,
// six sustain buffers of ten whole cycles, and a release whose level falls.
// The attack and the release end at the rest level.
namespace tone {

constexpr int kSamplesPerBuffer = 10 * kSamplesPerCycle; // ten cycles, 12.5 ms
constexpr int kAmplitude = 32;
constexpr int kRestLevel = 127;
constexpr int kBufferCount = 8;
constexpr int kAttackIndex = 0;
constexpr int kReleaseIndex = 7;
// Each buffer is a block of one second of sound; only its first samples are used.
constexpr int kBlockBytes = kMixRate;
// A tone that lasts until it is stopped.
constexpr std::int32_t kContinuous = -1;

// Writes buffer index's samples (0 to 7) to the start of block and returns
// their count: 11 for the attack, 100 for a sustain buffer, 12 for the
// release. Computed in double precision with truncation, so the sample at
// 180 degrees is 127. The rest of block is left as it was.
int SynthesizeBuffer(int index, std::uint8_t* block);

// The attack, one sustain cycle and the release, for the mixer.
ToneShape Shape();

// The samples a timed tone of durationMs plays between its attack and its
// release: full sustain buffers, then the remainder cut to whole cycles. In
// 64 bits, so any interval of a log plays whole. Durations below 1 ms give
// the shortest tone.
struct TimedPlan {
    std::int64_t sustainRepeats; // full buffers of 100 samples
    std::uint32_t remainder;     // whole cycles after them, in samples
    std::int64_t SustainSamples() const { return sustainRepeats * kSamplesPerBuffer + remainder; }
};
TimedPlan PlanTimed(std::int32_t durationMs);

// Every sample a timed tone of durationMs plays: attack, sustain, release.
std::int64_t TimedToneSamples(std::int32_t durationMs);

} // namespace tone
