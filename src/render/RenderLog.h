// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/LogSource.h"
#include "render/RenderPlan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace render {

// Why a log could not be rendered.
enum class RenderError {
    // The file name's extension names no format the sound-file library writes.
    UnsupportedFormat = 1,
    UnsupportedRate, // outside kMinRate to kMaxRate
    NothingToPlay,   // the log holds no key-down interval
    Cancelled,       // the progress callback asked to stop
    RateNotInFormat, // the file's format cannot hold the rate (MP3 only up to 48000 Hz)
    TooLong,         // the sound would last longer than the limit it was given
};
const std::error_category& RenderCategory();
std::error_code make_error_code(RenderError error);

// Told how far the rendering is, in the renderer's samples (the mix's where
// it is converted afterwards); returning false cancels.
using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The playback of a log as it is heard, rendered offline through the same
// tone scheduler and upsampler as live playback: mono samples at rate (at a
// rate the upsampler cannot make, the mix itself converted once, on the
// default rate's timing).
std::vector<float> RenderLogSamples(const keylog::LogSource& log, int rate, std::error_code& error,
                                    const Progress& progress = {});

// Writes it to a sound file whose format follows the path's extension (.wav
// 16-bit PCM, RF64 past 4 GiB; .flac, .ogg, .mp3 where the library supports
// them), once PlanRendering has found nothing against it: a sound longer
// than maxHours is refused before a file is made. The file is written
// beside the target under a temporary name and renamed at the end: a
// failure or a cancel leaves no file, and an existing file is replaced
// whole or not at all.
std::error_code RenderLogToFile(const keylog::LogSource& log, const std::string& path, int rate,
                                const Progress& progress = {}, double maxHours = kDefaultMaxHours);

} // namespace render

template <> struct std::is_error_code_enum<render::RenderError> : std::true_type {};
