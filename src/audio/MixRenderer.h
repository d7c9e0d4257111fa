// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/BufferTimes.h"
#include "audio/DelayLockedLoop.h"
#include "audio/ToneScheduler.h"
#include "audio/Upsampler.h"

#include <array>
#include <cstdint>

namespace audio {

// What every clocked output does with each buffer it is asked for, of
// whatever length: publish when the buffer leaves the output (smoothed by
// the loop), render the mix samples it needs, and convert them to the
// output rate. A buffer that ends inside a mix sample's frames keeps the
// rest of them for the next one, so the mix plays on unbroken whatever the
// buffers' lengths. Real-time safe.
class MixRenderer {
public:
    // The output rate is 8000 * factor. The times an output passes in
    // jitter by up to jitterSeconds. What is heard as it is made (a sound
    // device) is upsampled at minimum phase, a file at linear phase.
    MixRenderer(ToneScheduler& mixer, int factor, double jitterSeconds,
                Upsampler::Phase phase = Upsampler::Phase::Linear);

    // The longest render: a longer buffer is rendered in several. Larger
    // than the buffers a stream asks for (1536 frames at 48 kHz), so a
    // buffer is one render and takes its commands once.
    static constexpr int kMaxMixSamples = 256;

    int Factor() const { return upsampler_.Factor(); }
    int OutputRate() const { return tone::kMixRate * upsampler_.Factor(); }
    // The upsampler's delay.
    std::int64_t DelayNs() const {
        return static_cast<std::int64_t>(upsampler_.DelaySamples() * 1e9 / OutputRate());
    }

    // Renders `frames` mono samples into out, the first of them leaving the
    // output at outputNs. Silence whose filter has come to rest is written
    // as zeros without filtering, so an idle output costs next to nothing.
    void Render(float* out, int frames, std::int64_t outputNs);

    // The latest buffers' times, the stream's and the loop's.
    const BufferTimes& Times() const { return times_; }

private:
    // Renders `count` mix samples and upsamples them into the `frames`
    // frames of out; the frames of the last one that do not fit are carried.
    void RenderMix(float* out, int count, int frames);

    ToneScheduler& mixer_;
    Upsampler upsampler_;
    DelayLockedLoop loop_;
    BufferTimes times_;
    int silentInputs_ = Upsampler::kTapsPerPhase; // mix samples of silence in a row
    // Frames of the latest mix sample that the previous buffer had no room for.
    std::array<float, Upsampler::kMaxFactor> carry_{};
    int carryFirst_ = 0, carryCount_ = 0;
};

} // namespace audio
