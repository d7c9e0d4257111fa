// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/LogSource.h"
#include "tone/Rates.h"

#include <cstdint>
#include <string>
#include <system_error>

namespace render {

class PlaybackRenderer;

// The rate a rendering is made at unless another is asked for: what sound
// cards and players take without converting.
inline constexpr int kDefaultRate = 48000;

// The longest sound rendered unless a person asks for more. Half a day is
// longer than anyone keys at a stretch, and at the default rate its WAV
// (4.1 GB) still fits the 4 GiB a plain WAV can describe (12.4 hours), so
// every player reads it; yet a stray time in a log, which may lie up to 596
// hours on, is caught before it fills a disk.
inline constexpr double kDefaultMaxHours = 12.0;

// The rates a rendering can be written at.
inline constexpr int kMinRate = tone::kMixRate; // the upsampler's least
inline constexpr int kMaxRate = 192000;

// The upsampler's factor for an output rate: a whole multiple of the mix
// rate up to the upsampler's most; 0 for a rate it cannot make.
int FactorOf(int rate);
// The rate a rendering at rate is made at: the rate itself where the
// upsampler makes it, else the mix rate, the mix itself converted once
// afterwards (see MixConverter); 0 for a rate out of range.
int RenderRateFor(int rate);
// The renderer's factor for a rate in range: the upsampler's where it makes
// the rate, else PlaybackRenderer::kMixItself.
int RenderFactorFor(int rate);

// Whether a sound file can be written at rate to path: the rate
// (RenderError::UnsupportedRate: out of range), the format its extension names
// (UnsupportedFormat), and whether that format holds the rate
// (RateNotInFormat). Needs no log, so it is asked before one is read.
std::error_code CheckTarget(const std::string& path, int rate);

// What rendering a log to a file comes to, known before a sample is made.
struct RenderPlan {
    int format = 0; // the sound-file library's format for the path and length
    int rate = 0;
    std::int64_t samples = 0; // output samples, rather a few over than under
    // The samples as 16-bit PCM: a WAV's size, the most a FLAC comes to; a
    // lossy coder makes far less.
    std::int64_t pcmBytes = 0;
    std::int64_t freeBytes = -1; // room on the target's file system; -1 when not known

    double Hours() const;
};

// Weighs the rendering of log to path at rate before any file is made: the
// target as CheckTarget does, whether the log plays at all
// (RenderError::NothingToPlay), its length against maxHours
// (RenderError::TooLong) and, for a WAV, the room on the target's file
// system (std::errc::no_space_on_device). plan is filled as far as it got,
// so a refusal can say how long and how large.
std::error_code PlanRendering(const keylog::LogSource& log, const std::string& path, int rate,
                              double maxHours, RenderPlan& plan);
// The same with the log already read by a renderer made for rate.
std::error_code PlanRendering(const PlaybackRenderer& renderer, const std::string& path, int rate,
                              double maxHours, RenderPlan& plan);

// A size as a person reads it: "512 bytes", "96 kB", "4.8 GB", "206 GB".
std::string BytesText(std::int64_t bytes);
// A length as a person reads it: "12.5 seconds", "35 minutes", "596.5 hours".
std::string DurationText(double seconds);
// The file's size for a person: "about 4.1 GB" for a WAV, "at most 4.1 GB"
// for a FLAC, empty where a lossy coder decides it.
std::string SizeText(const RenderPlan& plan);
// Why a rendering is refused as too long, for a person: "the sound would
// last 596.5 hours (about 206 GB)".
std::string WouldLastText(const RenderPlan& plan);

} // namespace render
