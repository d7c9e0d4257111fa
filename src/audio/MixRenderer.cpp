// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/MixRenderer.h"

#include <algorithm>

namespace audio {

MixRenderer::MixRenderer(ToneScheduler& mixer, int factor, int mixSamples, double jitterPeriods)
    : mixer_(mixer), upsampler_(factor), mixSamples_(std::clamp(mixSamples, 1, kMaxMixSamples)),
      loop_(static_cast<double>(mixSamples_) / ToneScheduler::kRate, 0.5, jitterPeriods) {}

void MixRenderer::RenderPeriod(float* out, std::int64_t outputNs) {
    mixer_.PublishTiming(mixer_.RenderedSamples(), loop_.Update(outputNs));
    float mix[kMaxMixSamples] = {};
    if (mixer_.Render(mix, mixSamples_)) {
        silentInputs_ = 0;
    } else if (silentInputs_ >= Upsampler::kTapsPerPhase) {
        // The filter's history holds nothing but silence: its output is zero.
        std::fill(out, out + FramesPerPeriod(), 0.0f);
        return;
    } else {
        silentInputs_ += mixSamples_;
    }
    upsampler_.Process(mix, mixSamples_, out);
}

} // namespace audio
