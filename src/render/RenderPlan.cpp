// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "render/RenderPlan.h"

#include "audio/Upsampler.h"
#include "render/PlaybackRenderer.h"
#include "render/RenderLog.h"
#include "render/SoundFile.h"
#include "tone/Rates.h"

#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <sys/statvfs.h>

namespace render {

namespace {

// A 16-bit PCM sample's bytes, as WAV and FLAC are written; the header's
// hundred bytes or so are nothing beside them.
constexpr std::int64_t kBytesPerSample = 2;

bool IsWav(int format) {
    const int type = format & SF_FORMAT_TYPEMASK;
    return type == SF_FORMAT_WAV || type == SF_FORMAT_RF64;
}

// The bytes free to an ordinary user on the file system path would be
// written to; -1 when it cannot be asked (a missing folder says so itself
// when the file is made).
std::int64_t FreeBytesFor(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    struct statvfs status {};
    if (::statvfs(folder.c_str(), &status) != 0)
        return -1;
    const unsigned long long free =
        static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
    constexpr auto kMost =
        static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(free > kMost ? kMost : free);
}

std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int FactorOf(int rate) {
    if (rate < tone::kMixRate || rate > tone::kMixRate * audio::Upsampler::kMaxFactor ||
        rate % tone::kMixRate != 0)
        return 0;
    return rate / tone::kMixRate;
}

int RenderRateFor(int rate) {
    if (rate < kMinRate || rate > kMaxRate)
        return 0;
    return FactorOf(rate) != 0 ? rate : tone::kMixRate;
}

int RenderFactorFor(int rate) {
    const int factor = FactorOf(rate);
    return factor != 0 ? factor : PlaybackRenderer::kMixItself;
}

std::error_code CheckTarget(const std::string& path, int rate) {
    if (RenderRateFor(rate) == 0)
        return RenderError::UnsupportedRate;
    const int format = SoundFormatFor(path, rate);
    if (format == 0)
        return RenderError::UnsupportedFormat;
    if (!FormatHoldsRate(format, rate))
        return RenderError::RateNotInFormat;
    return {};
}

double RenderPlan::Hours() const {
    return rate > 0 ? static_cast<double>(samples) / rate / 3600 : 0;
}

std::error_code PlanRendering(const keylog::LogSource& log, const std::string& path, int rate,
                              double maxHours, RenderPlan& plan) {
    plan = RenderPlan{};
    if (RenderRateFor(rate) == 0)
        return RenderError::UnsupportedRate;
    return PlanRendering(PlaybackRenderer(log, RenderFactorFor(rate)), path, rate, maxHours, plan);
}

std::error_code PlanRendering(const PlaybackRenderer& renderer, const std::string& path, int rate,
                              double maxHours, RenderPlan& plan) {
    plan = RenderPlan{};
    if (const std::error_code error = CheckTarget(path, rate))
        return error;
    if (!renderer.HasKeyDown())
        return RenderError::NothingToPlay;
    plan.rate = rate;
    // The renderer counts at the rate it runs at; a conversion scales it.
    plan.samples = renderer.OutputRate() == rate
                       ? renderer.EstimatedSamples()
                       : renderer.EstimatedSamples() * rate / renderer.OutputRate() + 1;
    plan.format = FormatForLength(SoundFormatFor(path, rate), plan.samples);
    plan.pcmBytes = plan.samples * kBytesPerSample;
    // Compared before anything is made: a stray time in a log would
    // otherwise have the disk filled before the rendering got there.
    if (!(plan.Hours() <= maxHours))
        return RenderError::TooLong;
    // The file is written beside the target, which keeps its room until
    // the end: all of it must fit in what is free now.
    plan.freeBytes = FreeBytesFor(path);
    if (IsWav(plan.format) && plan.freeBytes >= 0 && plan.pcmBytes > plan.freeBytes)
        return std::make_error_code(std::errc::no_space_on_device);
    return {};
}

std::string BytesText(std::int64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    // Moved up where the rounded figure would read 1000.
    while (value >= 999.5 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    return Printed(value < 9.95 ? "%.1f " : "%.0f ", value) + units[unit];
}

std::string DurationText(double seconds) {
    const auto text = [](double value, const char* unit) {
        std::string figure = Printed("%.1f", value);
        if (figure.ends_with(".0"))
            figure.resize(figure.size() - 2);
        return figure + " " + unit + (figure == "1" ? "" : "s");
    };
    if (seconds < 60)
        return text(seconds, "second");
    if (seconds < 3600)
        return text(seconds / 60, "minute");
    return text(seconds / 3600, "hour");
}

std::string SizeText(const RenderPlan& plan) {
    const int type = plan.format & SF_FORMAT_TYPEMASK;
    if (IsWav(plan.format))
        return "about " + BytesText(plan.pcmBytes);
    if (type == SF_FORMAT_FLAC)
        return "at most " + BytesText(plan.pcmBytes);
    return {};
}

std::string WouldLastText(const RenderPlan& plan) {
    const std::string size = SizeText(plan);
    return "the sound would last " + DurationText(plan.Hours() * 3600) +
           (size.empty() ? "" : " (" + size + ")");
}

} // namespace render
