// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/LogSource.h"
#include "render/RenderLog.h"
#include "tone/Rates.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <system_error>

namespace render {

// Takes each block of rendered samples; an error it returns stops the rendering.
using SampleSink = std::function<std::error_code(const float* samples, std::size_t count)>;

// Plays a log offline the way live playback does: a player walks it with its
// lookahead and places its tones on a tone scheduler, whose mix a MixRenderer
// converts to the output rate, or which is given out as it is, for a
// converter to take to a rate the upsampler cannot make. The clock moves only with the rendered
// samples, and the walk runs exactly when it asks to, so no tone is late or
// dropped however fast the rendering runs.
//
// The output starts at log time 0 and ends a short tail after the last
// release, once the upsampler's filter has given out its last sample.
class PlaybackRenderer {
public:
    static constexpr int kPeriodSamples = 40; // mix samples per period, as a sound card asks
    static constexpr std::int64_t kTailMs = 50;

    // The factor that gives the mix itself, through no upsampler.
    static constexpr int kMixItself = 0;

    // factor: the output rate over the mix rate, 1 to Upsampler::kMaxFactor
    // (through the upsampler, as heard), or kMixItself.
    PlaybackRenderer(const keylog::LogSource& log, int factor);

    int OutputRate() const { return FramesPerMixSample() * tone::kMixRate; }
    // Whether the log holds a key-down interval, read the way the player reads it.
    bool HasKeyDown() const { return hasKeyDown_; }
    // The output samples the rendering should come to: the log's last time and the tail.
    std::int64_t EstimatedSamples() const;

    // Renders the whole log into sink, telling progress after each block.
    // Returns the sink's error or RenderError::Cancelled.
    std::error_code Run(const SampleSink& sink, const Progress& progress) const;

private:
    int FramesPerMixSample() const { return factor_ == kMixItself ? 1 : factor_; }

    const keylog::LogSource& log_;
    const int factor_;
    bool hasKeyDown_ = false;
    std::int64_t lastMs_ = 0;
};

} // namespace render
