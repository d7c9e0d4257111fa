// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "render/RenderLog.h"

#include "render/MixConverter.h"
#include "render/PlaybackRenderer.h"
#include "render/SoundFile.h"

#include <new>
#include <string>

namespace render {

namespace {

// Gives each RenderError its message under the name "render"; make_error_code below attaches this
// category, so a RenderError converts to std::error_code.
class RenderErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "render"; }
    std::string message(int value) const override {
        // A value outside the enum's cases falls out of the switch to the generic message at the
        // end.
        switch (static_cast<RenderError>(value)) {
        case RenderError::UnsupportedFormat:
            return "the file name's extension names no sound format that can be written "
                   "(.wav, .flac, .ogg, or .mp3 where supported)";
        case RenderError::UnsupportedRate:
            return "the sample rate must be from " + std::to_string(kMinRate) + " to " +
                   std::to_string(kMaxRate) + " Hz";
        case RenderError::NothingToPlay:
            return "the log holds no key-down interval";
        case RenderError::Cancelled:
            return "the rendering was cancelled";
        case RenderError::RateNotInFormat:
            return "an MP3 file holds only 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100 "
                   "or 48000 Hz";
        case RenderError::TooLong:
            return "the sound would last longer than the limit";
        }
        return "unknown rendering error";
    }
};

// Renders into sink at rate: as the renderer makes it where that is the
// rate, else its mix converted once.
std::error_code RenderInto(const PlaybackRenderer& renderer, int rate, const SampleSink& sink,
                           const Progress& progress) {
    // Where the renderer already runs at the asked rate (a multiple the upsampler makes, such as
    // 96000), its samples go straight to sink; otherwise every block passes through the converter.
    if (renderer.OutputRate() == rate)
        return renderer.Run(sink, progress);
    MixConverter converter(rate);
    // A converter that could not be made is reported before the renderer runs, so no sample is
    // rendered for nothing.
    if (const std::error_code error = converter.Error())
        return error;
    if (const std::error_code error =
            renderer.Run([&](const float* samples,
                             std::size_t count) { return converter.Push(samples, count, sink); },
                         progress))
        return error;
    // Reached only when the run ended without error or cancel; it gives sink what the converter
    // still holds.
    return converter.Finish(sink);
}

} // namespace

const std::error_category& RenderCategory() {
    // A function-local static: one category object, made on first use, so codes from every call
    // compare equal by category.
    static const RenderErrorCategory category;
    return category;
}

std::error_code make_error_code(RenderError error) {
    return {static_cast<int>(error), RenderCategory()};
}

std::vector<float> RenderLogSamples(const keylog::LogSource& log, int rate, std::error_code& error,
                                    const Progress& progress) {
    error.clear();
    // Checked before a renderer is built: 200000 is above kMaxRate, so RenderRateFor gives 0 and
    // nothing is read.
    if (RenderRateFor(rate) == 0) {
        error = RenderError::UnsupportedRate;
        return {};
    }
    const PlaybackRenderer renderer(log, RenderFactorFor(rate));
    if (!renderer.HasKeyDown()) {
        error = RenderError::NothingToPlay;
        return {};
    }
    std::vector<float> samples;
    // Growing samples can throw bad_alloc; it is turned into an error code rather than escaping to
    // the caller.
    try {
        error = RenderInto(
            renderer, rate,
            [&samples](const float* block, std::size_t count) {
                samples.insert(samples.end(), block, block + count);
                return std::error_code();
            },
            progress);
    } catch (const std::bad_alloc&) {
        // A log of days at a high rate does not fit in memory; a file it may.
        error = std::make_error_code(std::errc::not_enough_memory);
    }
    // On any error, a cancel included, the partly filled samples are dropped.
    if (error)
        return {};
    return samples;
}

std::error_code RenderLogToFile(const keylog::LogSource& log, const std::string& path, int rate,
                                const Progress& progress, double maxHours) {
    if (RenderRateFor(rate) == 0)
        return RenderError::UnsupportedRate;
    // One renderer serves both the plan and the rendering, so the log is read once.
    const PlaybackRenderer renderer(log, RenderFactorFor(rate));
    RenderPlan plan;
    if (const std::error_code error = PlanRendering(renderer, path, rate, maxHours, plan))
        return error;

    SoundFileWriter file;
    // The file is made only after the plan passes; plan.format may be RF64 for a WAV near the
    // plain limit.
    if (const std::error_code error = file.Open(path, plan.format, rate))
        return error;
    // On an error, Finish, and so Commit, is never reached; the writer's destructor only closes
    // the library's handle.
    if (const std::error_code error = RenderInto(
            renderer, rate,
            [&file](const float* block, std::size_t count) { return file.Write(block, count); },
            progress))
        return error;
    // Closes the sound first, then commits: the target changes only after every write and the
    // close succeeded.
    return file.Finish();
}

} // namespace render
