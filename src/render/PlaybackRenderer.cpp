// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "render/PlaybackRenderer.h"

#include "audio/MixRenderer.h"
#include "audio/ToneScheduler.h"
#include "playback/Player.h"
#include "render/OfflineClock.h"
#include "tone/ToneSynthesis.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace render {

namespace {

constexpr std::int64_t kSamplesPerMs = tone::kMixSamplesPerMs;
constexpr std::int64_t kPeriodNs =
    PlaybackRenderer::kPeriodSamples * audio::ToneScheduler::kNsPerSample;
// Blocks of a fifth of a second of mix: progress is told often enough to
// cancel at once, and the sink is not called for every period.
constexpr int kPeriodsPerBlock = 40;

} // namespace

PlaybackRenderer::PlaybackRenderer(const keylog::LogSource& log, int factor)
    : log_(log), factor_(factor) {
    // The lines as the player reads them: a key-down state in force when
    // the moment moves on is an interval.
    std::int64_t moment = 0;
    int state = -1;
    for (int i = 0, count = log.Count(); i < count; ++i) {
        const playback::Player::Reading reading = playback::Player::Read(log.Line(i), moment);
        if (reading.momentMs > moment && state == 1)
            hasKeyDown_ = true;
        moment = reading.momentMs;
        state = reading.state;
    }
    lastMs_ = moment;
}

std::int64_t PlaybackRenderer::EstimatedSamples() const {
    // The last tone's release and the rendering's whole periods run a little
    // past the last line; a period is more than they need.
    return (lastMs_ * kSamplesPerMs + kPeriodSamples + kTailMs * kSamplesPerMs) *
           FramesPerMixSample();
}

std::error_code PlaybackRenderer::Run(const SampleSink& sink, const Progress& progress) const {
    OfflineClock clock;
    // Its tone table is large; kept off the stack of whichever thread renders.
    const auto tones = std::make_unique<audio::ToneScheduler>(tone::Shape(), clock);
    tones->SetOutputRunning(true);
    // Its clock is exact: a period's length of jitter is plenty.
    std::optional<audio::MixRenderer> upsampled;
    if (factor_ != kMixItself)
        upsampled.emplace(*tones, factor_, static_cast<double>(kPeriodNs) / 1e9);
    playback::Player player(*tones, clock);
    player.Start();

    const int perMixSample = FramesPerMixSample();
    const auto frames = static_cast<std::size_t>(kPeriodSamples * perMixSample);
    std::vector<float> block(frames * kPeriodsPerBlock);
    std::size_t filled = 0;
    std::int64_t done = 0;
    const std::int64_t estimate = EstimatedSamples();
    const auto flush = [&](bool last) -> std::error_code {
        if (filled > 0) {
            if (const std::error_code error = sink(block.data(), filled))
                return error;
            done += static_cast<std::int64_t>(filled);
            filled = 0;
        }
        if (progress && !progress(done, last ? done : std::max(estimate, done)))
            return RenderError::Cancelled;
        return {};
    };

    // The mix before log time 0 is silence the output does not keep.
    std::int64_t skip = player.SampleOf(0) - tones->ClockSample();
    std::int64_t walkAt = tones->ClockSample();
    std::int64_t endAt = -1;
    bool walked = false; // past the log's last line, every tone started
    for (;;) {
        const std::int64_t now = tones->ClockSample();
        if (!walked && now >= walkAt) {
            const playback::Player::Step step = player.Walk(log_);
            walked = step.finished;
            walkAt = now + static_cast<std::int64_t>(step.nextInMs) * kSamplesPerMs;
        }
        if (endAt < 0 && walked && !tones->HasWork())
            endAt = now + kTailMs * kSamplesPerMs;
        if (endAt >= 0 && now >= endAt)
            break;

        if (filled + frames > block.size()) {
            if (const std::error_code error = flush(false))
                return error;
        }
        float* out = block.data() + filled;
        if (upsampled) {
            upsampled->Render(out, static_cast<int>(frames), clock.NowNs());
        } else {
            // The mix as the upsampler would take it: the period's first
            // sample leaves at the clock's time.
            tones->PublishTiming(tones->RenderedSamples(), clock.NowNs());
            std::fill(out, out + frames, 0.0f);
            tones->Render(out, kPeriodSamples);
        }
        clock.Advance(kPeriodNs);
        if (skip >= kPeriodSamples) {
            skip -= kPeriodSamples;
            continue;
        }
        const auto dropped = static_cast<std::size_t>(std::max<std::int64_t>(skip, 0)) *
                             static_cast<std::size_t>(perMixSample);
        std::memmove(out, out + dropped, (frames - dropped) * sizeof(float));
        filled += frames - dropped;
        skip = 0;
    }
    return flush(true);
}

} // namespace render
