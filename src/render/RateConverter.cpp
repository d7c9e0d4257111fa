// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "render/RateConverter.h"

#include "audio/ToneScheduler.h"

#include <soxr.h>

namespace render {

namespace {

// Output samples per call to a resampler: a few milliseconds at any rate.
constexpr std::size_t kOutputBlock = 4096;

// The resampler's errors are its own strings about its settings, which are
// ours and fixed; a failure is reported as what it is to a caller.
std::error_code ResamplerFailed() {
    return std::make_error_code(std::errc::io_error);
}

} // namespace

RateConverter::RateConverter(int inputRate, int outputRate) {
    error_ = Make(toMixRate_, inputRate, audio::ToneScheduler::kRate);
    if (!error_)
        error_ = Make(toOutputRate_, audio::ToneScheduler::kRate, outputRate);
}

RateConverter::~RateConverter() {
    soxr_delete(toMixRate_.resampler);
    soxr_delete(toOutputRate_.resampler);
}

std::error_code RateConverter::Make(Stage& stage, int inputRate, int outputRate) {
    // Very high quality: a stopband far below the 16-bit samples written.
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // the rendering's own thread only
    soxr_error_t failure = nullptr;
    stage.resampler = soxr_create(inputRate, outputRate, 1, &failure, &io, &quality, &runtime);
    stage.out.resize(kOutputBlock);
    if (failure != nullptr || stage.resampler == nullptr)
        return ResamplerFailed();
    return {};
}

std::error_code RateConverter::Push(const float* samples, std::size_t count,
                                    const SampleSink& sink) {
    if (error_)
        return error_;
    if (count == 0)
        return {};
    return toMixRate_.Convert(samples, count, [&](const float* mix, std::size_t mixCount) {
        return toOutputRate_.Convert(mix, mixCount, sink);
    });
}

std::error_code RateConverter::Finish(const SampleSink& sink) {
    if (error_)
        return error_;
    if (const std::error_code error =
            toMixRate_.Convert(nullptr, 0, [&](const float* mix, std::size_t mixCount) {
                return mixCount == 0 ? std::error_code()
                                     : toOutputRate_.Convert(mix, mixCount, sink);
            }))
        return error;
    return toOutputRate_.Convert(nullptr, 0, sink);
}

std::error_code RateConverter::Stage::Convert(const float* samples, std::size_t count,
                                              const SampleSink& sink) {
    const bool ending = samples == nullptr;
    for (;;) {
        std::size_t taken = 0, made = 0;
        if (soxr_process(resampler, samples, count, &taken, out.data(), out.size(), &made) !=
            nullptr)
            return ResamplerFailed();
        if (made > 0) {
            if (const std::error_code error = sink(out.data(), made))
                return error;
        }
        if (!ending) {
            samples += taken;
            count -= taken;
        }
        // Done when the input is taken (or ended) and the resampler had
        // less to give than there was room for.
        if ((ending || count == 0) && made < out.size())
            return {};
    }
}

} // namespace render
