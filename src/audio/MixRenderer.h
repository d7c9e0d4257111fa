// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/DelayLockedLoop.h"
#include "audio/ToneScheduler.h"
#include "audio/Upsampler.h"

#include <cstdint>

namespace audio {

// What every clocked output does once per period: publish when this period's
// mix samples leave the output (smoothed by the loop), render them, and
// convert them to the output rate. Real-time safe.
class MixRenderer {
public:
    // A period of mixSamples mix samples; the output rate is 8000 * factor.
    // The times an output passes in jitter by up to jitterPeriods periods.
    MixRenderer(ToneScheduler& mixer, int factor, int mixSamples, double jitterPeriods = 1);

    static constexpr int kMaxMixSamples = 256;

    int FramesPerPeriod() const { return mixSamples_ * upsampler_.Factor(); }
    int OutputRate() const { return ToneScheduler::kRate * upsampler_.Factor(); }
    // The upsampler's delay.
    std::int64_t DelayNs() const {
        return static_cast<std::int64_t>(upsampler_.DelaySamples() * 1e9 / OutputRate());
    }

    // Renders one period into out (FramesPerPeriod() mono samples) whose
    // first frame leaves the output at outputNs. A silent period whose
    // filter has come to rest is written as zeros without filtering, so an
    // idle output costs next to nothing.
    void RenderPeriod(float* out, std::int64_t outputNs);

private:
    ToneScheduler& mixer_;
    Upsampler upsampler_;
    const int mixSamples_;
    DelayLockedLoop loop_;
    int silentInputs_ = Upsampler::kTapsPerPhase; // mix samples of silence in a row
};

} // namespace audio
