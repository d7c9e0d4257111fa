// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/DelayLockedLoop.h"
#include "audio/Upsampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Power of one frequency in a signal, by the Goertzel recurrence.
double Power(const std::vector<float>& x, double hz, double rate) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hz / rate);
    double s1 = 0, s2 = 0;
    for (float sample : x) {
        const double s0 = sample + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

constexpr audio::Upsampler::Phase kPhases[] = {audio::Upsampler::Phase::Linear,
                                               audio::Upsampler::Phase::Minimum};

TEST(UpsamplerTest, ToneImagesLieFarBelowTheTone) {
    for (const auto phase : kPhases)
        for (int factor : {2, 6, 12}) {
            audio::Upsampler upsampler(factor, phase);
            // Ten whole 800 Hz cycles of the tone's own sustain samples, many times.
            const float cycle[10] = {0, 18, 30, 30, 18, 0, -19, -31, -31, -19};
            std::vector<float> in;
            for (int i = 0; i < 8000; ++i)
                in.push_back(cycle[i % 10] / 128.0f);
            std::vector<float> out(in.size() * static_cast<std::size_t>(factor));
            upsampler.Process(in.data(), static_cast<int>(in.size()), out.data());
            const std::vector<float> steady(out.begin() + 1000, out.begin() + 1000 + 6000 * factor);
            const double rate = 8000.0 * factor;
            const double tone = Power(steady, 800, rate);
            // At 16 kHz the 8.8 kHz image would fold onto 7.2 kHz: one image to look at.
            const std::vector<double> images =
                factor == 2 ? std::vector<double>{7200.0} : std::vector<double>{7200.0, 8800.0};
            for (double image : images)
                EXPECT_LT(10 * std::log10(Power(steady, image, rate) / tone), -70)
                    << image << " Hz at factor " << factor << ", phase " << static_cast<int>(phase);
        }
}

TEST(UpsamplerTest, ConstantStaysConstant) {
    for (const auto phase : kPhases) {
        audio::Upsampler upsampler(6, phase);
        std::vector<float> in(64, 0.25f), out(64 * 6);
        upsampler.Process(in.data(), 64, out.data());
        for (std::size_t i = 60; i < out.size(); ++i)
            EXPECT_NEAR(out[i], 0.25f, 1e-5) << i;
    }
}

// At minimum phase a tone is heard sooner: its envelope reaches half its
// level, and falls back below it, about the stated delay after its samples
// do: under half the linear filter's half a millisecond.
TEST(UpsamplerTest, AtMinimumPhaseAToneStartsAndEndsSooner) {
    constexpr int kFactor = 6;
    constexpr int kOn = 80, kOff = 480; // input samples
    auto halfLevelCrossings = [](audio::Upsampler& upsampler) {
        const float cycle[10] = {0, 18, 30, 30, 18, 0, -19, -31, -31, -19};
        std::vector<float> in(800, 0.0f);
        for (int i = kOn; i < kOff; ++i)
            in[static_cast<std::size_t>(i)] = cycle[(i - kOn) % 10] / 128.0f;
        std::vector<float> out(in.size() * kFactor);
        upsampler.Process(in.data(), static_cast<int>(in.size()), out.data());
        // The envelope: the largest magnitude over the last cycle's frames.
        const int span = 10 * kFactor;
        int rise = -1, fall = -1;
        for (int i = span; i < static_cast<int>(out.size()); ++i) {
            float peak = 0;
            for (int j = i - span; j < i; ++j)
                peak = std::max(peak, std::abs(out[static_cast<std::size_t>(j)]));
            if (rise < 0 && peak > 0.5f * 31 / 128)
                rise = i;
            if (rise >= 0 && fall < 0 && i > kOff * kFactor && peak < 0.5f * 31 / 128)
                fall = i;
        }
        return std::pair{rise, fall};
    };
    audio::Upsampler linear(kFactor), minimum(kFactor, audio::Upsampler::Phase::Minimum);
    EXPECT_NEAR(linear.DelaySamples(), (kFactor * audio::Upsampler::kTapsPerPhase - 1) / 2.0, 0.01);
    EXPECT_LT(minimum.DelaySamples(), linear.DelaySamples() / 2);
    const auto [linearRise, linearFall] = halfLevelCrossings(linear);
    const auto [minimumRise, minimumFall] = halfLevelCrossings(minimum);
    const double gained = linear.DelaySamples() - minimum.DelaySamples();
    EXPECT_NEAR(linearRise - minimumRise, gained, kFactor);
    EXPECT_NEAR(linearFall - minimumFall, gained, kFactor);
}

TEST(DelayLockedLoopTest, SmoothsJitterAndRidesOutStalls) {
    constexpr double kPeriodNs = 5e6;
    audio::DelayLockedLoop loop(kPeriodNs / 1e9, 0.5);
    const std::int64_t origin = 1'000'000'000;
    double worst = 0;
    for (int k = 0; k < 4000; ++k) {
        // Callbacks jitter by up to +-1 ms; a 30 ms stall with its catch-up
        // burst comes at k = 3000.
        std::int64_t ran =
            origin + static_cast<std::int64_t>(k * kPeriodNs) + ((k * 7919) % 2001 - 1000) * 1000;
        if (k >= 3000 && k < 3006)
            ran = origin + static_cast<std::int64_t>(3006 * kPeriodNs);
        const std::int64_t smoothed = loop.Update(ran);
        if (k > 1000)
            worst = std::max(worst, std::abs(smoothed - (origin + k * kPeriodNs)));
    }
    EXPECT_LT(worst, 0.3e6) << "the smoothed clock stays on the device's pace";
}

TEST(DelayLockedLoopTest, FollowsAStreamThatRestartedLater) {
    constexpr double kPeriodNs = 5e6;
    audio::DelayLockedLoop loop(kPeriodNs / 1e9, 0.5);
    std::int64_t smoothed = 0;
    for (int k = 0; k < 400; ++k) {
        // From k = 200 on, every callback comes 100 ms later than before.
        const std::int64_t ran =
            static_cast<std::int64_t>(k * kPeriodNs) + (k >= 200 ? 100'000'000 : 0);
        smoothed = loop.Update(ran);
    }
    EXPECT_NEAR(static_cast<double>(smoothed), 399 * kPeriodNs + 100e6, 0.3e6);
}

// A stream that chooses its own buffer lengths, in mix samples: 91 frames
// at 44.1 kHz are 16.5, 1024 frames at 48 kHz 170 2/3; and a stream may
// change its lengths on the way.
TEST(DelayLockedLoopTest, FollowsBuffersOfAnyLength) {
    constexpr double kSampleNs = 125'000;
    audio::DelayLockedLoop loop(kSampleNs / 1e9, 0.5, 400);
    const double lengths[] = {91 / 5.5125, 91 / 5.5125, 91 / 5.5125, 1024 / 6.0, 40};
    double at = 5e9;
    double worst = 0;
    for (int k = 0; k < 4000; ++k) {
        const double periods = lengths[k < 2000 ? k % 3 : 3 + k % 2];
        // Callbacks jitter by up to +-1 ms.
        const auto ran = static_cast<std::int64_t>(at) + ((k * 7919) % 2001 - 1000) * 1000;
        const std::int64_t smoothed = loop.Update(ran, periods);
        if (k > 1000)
            worst = std::max(worst, std::abs(static_cast<double>(smoothed) - at));
        at += periods * kSampleNs;
    }
    EXPECT_LT(worst, 0.4e6) << "the smoothed clock stays on the device's pace";
}

} // namespace
