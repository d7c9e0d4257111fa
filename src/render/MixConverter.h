// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "render/PlaybackRenderer.h"
#include "resample/Resampler.h"

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <vector>

namespace render {

// Converts the mix itself (the tone scheduler's samples at the mix rate, no
// upsampler) to a rate the upsampler cannot make (44100 Hz, 192000 Hz), in
// one resampling stage, streaming: the resampler's band-limiting to the
// mix's band is the anti-imaging filter the upsampler's eight taps cannot
// be, so the tone's images fall to its noise floor.
//
// The sound is the default rendering's without its images: the mix first
// goes through what the default rate's upsampler does to the mix's own
// band (its gain and shape, and its delay, which is not a whole number of
// mix samples), as a filter at the mix rate; so every tone starts, ends and
// sounds as it does at the default rate.
class MixConverter {
public:
    explicit MixConverter(int outputRate);

    // Why the resampler could not be made; then nothing is converted.
    std::error_code Error() const { return resampler_.Error(); }

    // Converts count mix samples and gives what comes out to sink.
    std::error_code Push(const float* mix, std::size_t count, const SampleSink& sink);
    // The mix has ended: gives out the rest of the sound.
    std::error_code Finish(const SampleSink& sink);

private:
    // Filters count samples (a null mix: silence) as the upsampler would
    // and hands them to the resampler.
    std::error_code Shape(const float* mix, std::size_t count, const SampleSink& sink);

    std::vector<float> reversed_; // the upsampler's response at the mix rate, last tap first
    std::vector<float> window_;   // the samples the response still weighs, then the new ones
    std::vector<float> shaped_;
    std::int64_t lead_; // shaped samples still to drop: the response's causal delay
    resample::Resampler resampler_;
};

} // namespace render
