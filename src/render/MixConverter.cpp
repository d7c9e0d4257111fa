// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "render/MixConverter.h"

#include "audio/Upsampler.h"
#include "render/RenderPlan.h"
#include "tone/Rates.h"

#include <algorithm>

namespace render {

namespace {

// How far the upsampler's response at the mix rate reaches either side, in
// mix samples: its band-limiting window smooths the response only within
// about 400 Hz of half the mix rate, where the resampler stops the band anyway.
constexpr int kReach = 32;

} // namespace

MixConverter::MixConverter(int outputRate)
    : reversed_(audio::Upsampler(FactorOf(kDefaultRate), audio::Upsampler::Phase::Linear)
                    .MixRateResponse(kReach)),
      window_(reversed_.size() - 1, 0.0f), lead_(kReach),
      resampler_(tone::kMixRate, outputRate, 1, resample::Resampler::Quality::VeryHigh) {
    std::reverse(reversed_.begin(), reversed_.end());
}

std::error_code MixConverter::Push(const float* mix, std::size_t count, const SampleSink& sink) {
    if (const std::error_code error = resampler_.Error())
        return error;
    return Shape(mix, count, sink);
}

std::error_code MixConverter::Finish(const SampleSink& sink) {
    if (const std::error_code error = resampler_.Error())
        return error;
    // The samples the response's causal delay still holds.
    if (const std::error_code error = Shape(nullptr, static_cast<std::size_t>(kReach), sink))
        return error;
    return resampler_.Finish(sink);
}

std::error_code MixConverter::Shape(const float* mix, std::size_t count, const SampleSink& sink) {
    const std::size_t held = reversed_.size() - 1;
    if (mix != nullptr)
        window_.insert(window_.end(), mix, mix + count);
    else
        window_.insert(window_.end(), count, 0.0f);
    shaped_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (lead_ > 0) {
            --lead_;
            continue;
        }
        const float* samples = window_.data() + i;
        float sum = 0.0f;
        for (std::size_t k = 0; k < reversed_.size(); ++k)
            sum += reversed_[k] * samples[k];
        shaped_.push_back(sum);
    }
    window_.erase(window_.begin(), window_.end() - static_cast<std::ptrdiff_t>(held));
    return resampler_.Push(shaped_.data(), shaped_.size(), sink);
}

} // namespace render
