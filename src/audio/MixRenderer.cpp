// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/MixRenderer.h"

#include <algorithm>

namespace audio {

namespace {

// How fast the loop follows the output's clock: slow enough that a
// callback's jitter hardly moves it, fast enough to follow a card's drift.
constexpr double kLoopBandwidthHz = 0.5;
constexpr double kSecondsPerMixSample = 1.0 / tone::kMixRate;
// How long the loop runs on through callbacks far off it (a stall and its
// catch-up burst) before it takes them for a new offset: a span of time,
// whatever the buffers' lengths, so short buffers do not reset it sooner.
constexpr double kCoastSeconds = 0.04;

} // namespace

MixRenderer::MixRenderer(ToneScheduler& mixer, int factor, double jitterSeconds,
                         Upsampler::Phase phase)
    : mixer_(mixer), upsampler_(factor, phase),
      // The loop counts in mix samples, so buffers of any length are whole
      // or fractional numbers of its periods.
      loop_(kSecondsPerMixSample, kLoopBandwidthHz, jitterSeconds / kSecondsPerMixSample,
            kCoastSeconds / kSecondsPerMixSample) {}

void MixRenderer::Render(float* out, int frames, std::int64_t outputNs) {
    if (frames <= 0)
        return; // no time passes: nothing for the loop, nothing to render
    const int factor = upsampler_.Factor();
    const std::int64_t bufferNs =
        loop_.Update(outputNs, static_cast<double>(frames) / static_cast<double>(factor));
    // The next mix sample starts after the frames carried over.
    const std::int64_t carriedNs = std::int64_t{carryCount_} * 1'000'000'000 / OutputRate();
    mixer_.PublishTiming(mixer_.RenderedSamples(), bufferNs + carriedNs);
    times_.Record({mixer_.RenderedSamples(), outputNs + carriedNs, bufferNs + carriedNs});

    const int carried = std::min(carryCount_, frames);
    std::copy_n(carry_.begin() + carryFirst_, carried, out);
    carryFirst_ += carried;
    carryCount_ -= carried;
    int done = carried;
    while (done < frames) {
        const int wanted = (frames - done + factor - 1) / factor;
        const int count = std::min(wanted, kMaxMixSamples);
        const int room = std::min(frames - done, count * factor);
        RenderMix(out + done, count, room);
        done += room;
    }
}

void MixRenderer::RenderMix(float* out, int count, int frames) {
    const int factor = upsampler_.Factor();
    const int whole = frames / factor; // the mix samples whose frames all fit
    float mix[kMaxMixSamples] = {};
    const bool sounded = mixer_.Render(mix, count);
    if (!sounded && silentInputs_ >= Upsampler::kTapsPerPhase) {
        // The filter's history holds nothing but silence: its output is zero.
        std::fill(out, out + frames, 0.0f);
        std::fill(carry_.begin(), carry_.end(), 0.0f);
    } else {
        silentInputs_ = sounded ? 0 : silentInputs_ + count;
        upsampler_.Process(mix, whole, out);
        if (whole < count)
            upsampler_.Process(mix + whole, 1, carry_.data());
    }
    if (whole < count) {
        const int taken = frames - whole * factor;
        std::copy_n(carry_.begin(), taken, out + whole * factor);
        carryFirst_ = taken;
        carryCount_ = factor - taken;
    }
}

} // namespace audio
