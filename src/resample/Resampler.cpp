// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "resample/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <string>

namespace resample {

namespace {

// Frames given out at a time: a few milliseconds at any rate. A sound to
// be kept goes out in larger blocks, which the resampler fills with less
// work per frame; a sound listened to in blocks of a step of the listener.
constexpr std::size_t kKeptFrames = 4096;
constexpr std::size_t kPromptFrames = 1024;
// The prompt quality's transform blocks: 2^8 to 2^10 points keep what the
// resampler holds to a few milliseconds of sound.
constexpr unsigned kPromptDftLog2 = 8;
constexpr unsigned kPromptLargeDftLog2 = kPromptDftLog2 + 2;

class ResampleErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "resample"; }
    std::string message(int value) const override {
        switch (static_cast<ResampleError>(value)) {
        case ResampleError::CannotMake:
            return "the sound cannot be brought to the rate needed (the resampler could not be "
                   "made)";
        case ResampleError::Failed:
            return "the resampler failed";
        }
        return "unknown resampling error";
    }
};

} // namespace

const std::error_category& ResampleCategory() {
    static const ResampleErrorCategory category;
    return category;
}

std::error_code make_error_code(ResampleError error) {
    return {static_cast<int>(error), ResampleCategory()};
}

Resampler::Resampler(int inputRate, int outputRate, int channels, Quality quality)
    : channels_(static_cast<std::size_t>(std::max(1, channels))) {
    const bool prompt = quality == Quality::Prompt;
    // Medium quality is 16-bit with a little more rolloff; very high, 28-bit.
    const soxr_quality_spec_t spec =
        soxr_quality_spec(prompt ? SOXR_MQ : SOXR_VHQ, SOXR_LINEAR_PHASE);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // the caller's own thread only
    if (prompt) {
        runtime.log2_min_dft_size = kPromptDftLog2;
        runtime.log2_large_dft_size = kPromptLargeDftLog2;
    }
    soxr_error_t failure = nullptr;
    if (inputRate > 0 && outputRate > 0)
        resampler_ = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels_), &failure,
                                 &io, &spec, &runtime);
    if (failure != nullptr || resampler_ == nullptr) {
        // Its reason is its own string about settings that are ours and
        // fixed: the failure is told as what it is to the caller.
        soxr_delete(resampler_);
        resampler_ = nullptr;
        error_ = ResampleError::CannotMake;
        return;
    }
    outFrames_ = prompt ? kPromptFrames : kKeptFrames;
    out_.resize(outFrames_ * channels_);
}

Resampler::~Resampler() {
    soxr_delete(resampler_);
}

double Resampler::DelayFrames() const {
    return resampler_ != nullptr ? soxr_delay(resampler_) : 0;
}

std::error_code Resampler::Push(const float* frames, std::size_t count, const FrameSink& sink) {
    if (error_ || count == 0)
        return error_;
    return Convert(frames, count, sink);
}

std::error_code Resampler::Finish(const FrameSink& sink) {
    if (error_)
        return error_;
    return Convert(nullptr, 0, sink);
}

std::error_code Resampler::Convert(const float* frames, std::size_t count, const FrameSink& sink) {
    const bool ending = frames == nullptr;
    for (;;) {
        std::size_t taken = 0, made = 0;
        const bool failed = soxr_process(resampler_, frames, count, &taken, out_.data(), outFrames_,
                                         &made) != nullptr;
        // A resampler that neither takes input it is given nor gives
        // anything would be asked forever.
        if (failed || (!ending && count > 0 && taken == 0 && made == 0)) {
            error_ = ResampleError::Failed;
            return error_;
        }
        if (made > 0) {
            if (const std::error_code error = sink(out_.data(), made))
                return error;
        }
        if (!ending) {
            frames += taken * channels_;
            count -= taken;
        }
        // Done when the input is taken (or ended) and the resampler had
        // less to give than there was room for.
        if ((ending || count == 0) && made < outFrames_)
            return {};
    }
}

} // namespace resample
