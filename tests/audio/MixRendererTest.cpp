// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/MixRenderer.h"
#include "audio/ToneScheduler.h"
#include "timing/Clock.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kFactor = 6;
constexpr int kTotalFrames = 48000; // one second at 48 kHz
constexpr double kFrameNs = 1e9 / (tone::kMixRate * kFactor);

// Sees the renders the mixer makes.
class RenderLog final : public audio::RenderHook {
public:
    void Rendering(std::int64_t first, int count, audio::RenderHookTones&) override {
        renders.push_back({first, count});
    }
    struct Render {
        std::int64_t first;
        int count;
    };
    std::vector<Render> renders;
};

struct Rendered {
    std::vector<float> frames;
    std::vector<RenderLog::Render> renders;
    std::int64_t firstSample = 0;
    double worstTimingNs = 0; // a mix sample's published time against its first frame's
    double worstStreamNs = 0; // the stream's time kept for a buffer against its first frame's
    int buffersNotKept = 0;
    std::uint64_t lateStarts = 0;
};

// A second of timed tones at fixed mix samples, rendered in buffers of the
// given lengths in turn, as a stream that picks its own lengths asks; each
// buffer's first frame leaves at its place on a perfect clock.
Rendered RenderInBuffers(const std::vector<int>& lengths) {
    timing::SteadyClock clock;
    auto mixer = std::make_unique<audio::ToneScheduler>(tone::Shape(), clock);
    mixer->SetOutputRunning(true);
    RenderLog log;
    mixer->AttachHook(&log);
    audio::MixRenderer renderer(*mixer, kFactor, 0.05);
    Rendered run;
    run.firstSample = mixer->RenderedSamples();
    for (const std::int64_t at : {3, 400, 401, 2999, 5000})
        mixer->Place(run.firstSample + at, 4 * tone::kSamplesPerCycle);

    run.frames.resize(kTotalFrames);
    std::int64_t done = 0;
    for (std::size_t i = 0; done < kTotalFrames; ++i) {
        const int frames = static_cast<int>(
            std::min<std::int64_t>(lengths[i % lengths.size()], kTotalFrames - done));
        const auto leavesNs = static_cast<std::int64_t>(static_cast<double>(done) * kFrameNs);
        const std::int64_t firstOfBuffer = mixer->RenderedSamples();
        renderer.Render(run.frames.data() + done, frames, leavesNs);
        if (const auto kept = renderer.Times().Holding(firstOfBuffer)) {
            const double at =
                static_cast<double>((firstOfBuffer - run.firstSample) * kFactor) * kFrameNs;
            run.worstStreamNs =
                std::max(run.worstStreamNs, std::abs(static_cast<double>(kept->streamNs) - at));
        } else {
            ++run.buffersNotKept;
        }
        // The next mix sample to render begins at a whole frame of the stream.
        const std::int64_t next = mixer->RenderedSamples();
        const double expected = static_cast<double>((next - run.firstSample) * kFactor) * kFrameNs;
        const std::int64_t published = mixer->TimeOfSample(next);
        run.worstTimingNs =
            std::max(run.worstTimingNs, std::abs(static_cast<double>(published) - expected));
        done += frames;
    }
    mixer->DetachHook();
    run.renders = log.renders;
    run.lateStarts = mixer->LateStarts();
    return run;
}

// Whatever lengths the stream asks for, the frames are those of fixed
// periods, to the bit: a mix sample cut between two buffers goes on where
// it stopped, and every tone is at its sample. Each render takes on where
// the last ended, and the times published for the mix samples stay those
// of their frames, as are the stream's own times kept for each buffer.
TEST(MixRendererTest, BuffersOfAnyLengthPlayTheSameStream) {
    const Rendered periods = RenderInBuffers({240});
    ASSERT_GT(*std::max_element(periods.frames.begin(), periods.frames.end()), 0.1f);
    const std::vector<std::vector<int>> patterns = {
        {1},                                                // a frame at a time
        {1024},                                             // a power of two, no whole mix samples
        {7, 500, 1, 13, 6, 941},                            // anything at all
        {audio::MixRenderer::kMaxMixSamples * kFactor + 5}, // longer than one render
    };
    for (const std::vector<int>& lengths : patterns) {
        SCOPED_TRACE(::testing::Message() << "first length " << lengths.front());
        const Rendered run = RenderInBuffers(lengths);
        EXPECT_EQ(run.frames, periods.frames);
        EXPECT_EQ(run.lateStarts, 0u);
        std::int64_t next = run.firstSample;
        for (const RenderLog::Render& render : run.renders) {
            ASSERT_EQ(render.first, next);
            ASSERT_GE(render.count, 1);
            ASSERT_LE(render.count, audio::MixRenderer::kMaxMixSamples);
            next += render.count;
        }
        EXPECT_EQ(next - run.firstSample, (kTotalFrames + kFactor - 1) / kFactor);
        EXPECT_LT(run.worstTimingNs, 1000.0);
        EXPECT_LT(run.worstStreamNs, 1000.0) << "the stream's own times are kept as they came";
        EXPECT_EQ(run.buffersNotKept, 0);
    }
}

} // namespace
