// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "render/PlaybackRenderer.h"

#include <cstddef>
#include <system_error>
#include <vector>

struct soxr;

namespace render {

// Converts a rendering made at one of the upsampler's rates to a rate it
// cannot make (44100 Hz, 192000 Hz), streaming, through libsoxr at linear
// phase with the resampler's own delay taken out: a tone starts and ends
// at the same moment in both, to a fraction of an output sample.
//
// Everything of the rendering above the mix's band is an image of it. The
// conversion goes through the mix rate, whose band-limiting filter is the
// anti-imaging filter the upsampler's short one cannot be (the resampler
// will not make so narrow a band at the higher rates in one step): the
// images of the tone fall to the resampler's noise floor.
class RateConverter {
public:
    RateConverter(int inputRate, int outputRate);
    ~RateConverter();
    RateConverter(const RateConverter&) = delete;
    RateConverter& operator=(const RateConverter&) = delete;

    // Why the resampler could not be made; then nothing is converted.
    std::error_code Error() const { return error_; }

    // Converts count input samples and gives what comes out to sink.
    std::error_code Push(const float* samples, std::size_t count, const SampleSink& sink);
    // Gives out what the resampler still holds: the input has ended.
    std::error_code Finish(const SampleSink& sink);

private:
    // One resampler and the block it writes into. A null input asks it for
    // the rest it holds (its filter's tail).
    struct Stage {
        soxr* resampler = nullptr;
        std::vector<float> out;
        std::error_code Convert(const float* samples, std::size_t count, const SampleSink& sink);
    };
    std::error_code Make(Stage& stage, int inputRate, int outputRate);

    Stage toMixRate_, toOutputRate_;
    std::error_code error_;
};

} // namespace render
