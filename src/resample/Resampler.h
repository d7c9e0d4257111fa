// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstddef>
#include <functional>
#include <system_error>
#include <vector>

struct soxr;

namespace resample {

// Why sound could not be resampled.
enum class ResampleError {
    // The resampler could not be made for these rates and channels.
    CannotMake = 1,
    // The resampler failed while converting.
    Failed,
};
const std::error_category& ResampleCategory();
std::error_code make_error_code(ResampleError error);

// Takes each block of frames a resampler gives out; an error it returns
// stops the conversion and is returned.
using FrameSink = std::function<std::error_code(const float* frames, std::size_t count)>;

// Sound brought from one rate to another, streaming, in frames of
// interleaved channels, through libsoxr at linear phase: every frequency is
// delayed alike, and the resampler's own delay is taken out, so a sound's
// moments keep their times to a fraction of a sample.
class Resampler {
public:
    enum class Quality {
        // A sound to be kept: the stopband far below 16-bit samples; what
        // the filter holds back does not matter.
        VeryHigh,
        // A sound listened to as it comes: the band passed flat, what would
        // fold into it stopped far below any recording's noise, and small
        // transform blocks, so the resampler holds back only a few
        // milliseconds.
        Prompt,
    };

    Resampler(int inputRate, int outputRate, int channels, Quality quality);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Why it cannot convert: it could not be made (ResampleError::CannotMake),
    // or it failed (ResampleError::Failed); then it converts nothing more.
    std::error_code Error() const { return error_; }

    // Converts count frames and gives what comes out to sink.
    std::error_code Push(const float* frames, std::size_t count, const FrameSink& sink);
    // The input has ended: gives out what the resampler still holds (its
    // filter's tail).
    std::error_code Finish(const FrameSink& sink);

    // How far its output lags its input now, in output frames.
    double DelayFrames() const;

private:
    // A null input asks for the rest it holds.
    std::error_code Convert(const float* frames, std::size_t count, const FrameSink& sink);

    soxr* resampler_ = nullptr;
    std::size_t channels_;
    std::size_t outFrames_ = 0; // given out at a time
    std::vector<float> out_;
    std::error_code error_;
};

} // namespace resample

template <> struct std::is_error_code_enum<resample::ResampleError> : std::true_type {};
