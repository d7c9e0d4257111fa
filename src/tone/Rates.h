// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

namespace tone {

// The mix rate: every tone is made and mixed at it, the upsampler turns it
// into a device's or a file's rate, and the listener brings any sound to it.
inline constexpr int kMixRate = 8000;
inline constexpr int kMixSamplesPerMs = kMixRate / 1000;

// The tone's pitch: a whole number of mix samples to its cycle, so every
// cycle is the same samples.
inline constexpr int kToneHz = 800;
inline constexpr int kSamplesPerCycle = kMixRate / kToneHz;
static_assert(kMixRate % kToneHz == 0, "a cycle of the tone is whole mix samples");

} // namespace tone
