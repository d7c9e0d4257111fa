// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "resample/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace {

using resample::ResampleError;
using resample::Resampler;

// A sine of hz at rate, in frames of `channels`, each channel its own phase.
std::vector<float> Sine(double hz, int rate, std::size_t frames, int channels) {
    // Samples are interleaved, so frame n of channel c sits at n * channels + c. Each channel is
    // offset by a quarter cycle per channel number, so channel 1 is the cosine of the same tone.
    // The 0.5 amplitude leaves headroom below full scale.
    std::vector<float> samples;
    for (std::size_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            samples.push_back(float(0.5 * std::sin(2 * std::numbers::pi * hz * double(n) / rate +
                                                   c * std::numbers::pi / 2)));
    return samples;
}

// Pushes the whole sound in blocks of `block` frames, then calls Finish, and returns everything
// the sink was given, still interleaved. A failed Push or Finish fails the test, but feeding
// carries on.
std::vector<float> Converted(Resampler& resampler, const std::vector<float>& in, int channels,
                             std::size_t block) {
    const auto width = std::size_t(channels);
    std::vector<float> out;
    const auto take = [&out, width](const float* frames, std::size_t count) {
        // The sink is handed a frame count, so it copies count * width samples.
        out.insert(out.end(), frames, frames + count * width);
        // An empty error_code lets the conversion go on; the last test shows that a non-empty one
        // stops it.
        return std::error_code();
    };
    // `at` counts samples, not frames, so it steps by block * width. For example, 48000 mono
    // frames in blocks of 4096 give 11 full blocks (45056 frames) and a last block of 2944.
    for (std::size_t at = 0; at < in.size(); at += block * width)
        EXPECT_FALSE(
            resampler.Push(in.data() + at, std::min(block, (in.size() - at) / width), take));
    // Finish comes once, after the last Push. The frame-count check below expects the output to be
    // complete once it returns.
    EXPECT_FALSE(resampler.Finish(take));
    return out;
}

// Every frame of the sound comes out at the new rate, at its own time: a
// sine keeps its phase, whatever blocks it is given in.
TEST(ResamplerTest, ConvertsEveryFrameInTimeWhateverTheBlocks) {
    struct Case {
        int in, out, channels;
        Resampler::Quality quality;
        std::size_t block;
    };
    // The cases cover mono downsampling in large blocks, stereo pushed 7 frames at a time,
    // upsampling in small blocks, and a block larger than the whole second (100000 > 8000), which
    // is then pushed in one call.
    const Case cases[] = {
        {48000, 8000, 1, Resampler::Quality::Prompt, 4096},
        {44100, 8000, 2, Resampler::Quality::Prompt, 7},
        {8000, 44100, 1, Resampler::Quality::VeryHigh, 40},
        {8000, 11025, 1, Resampler::Quality::VeryHigh, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.in) + " to " + std::to_string(c.out) + " Hz");
        Resampler resampler(c.in, c.out, c.channels, c.quality);
        ASSERT_FALSE(resampler.Error());
        constexpr double kHz = 800;
        // One second in should give c.out frames out; for example, 44100 to 8000 must give 8000
        // frames, give or take 2.
        const std::size_t frames = std::size_t(c.in); // a second
        const std::vector<float> out =
            Converted(resampler, Sine(kHz, c.in, frames, c.channels), c.channels, c.block);
        const auto width = std::size_t(c.channels);
        EXPECT_NEAR(double(out.size() / width), double(frames) * c.out / c.in, 2);
        // Away from the ends, where the filter meets the sound's edges.
        const std::vector<float> expected = Sine(kHz, c.out, out.size() / width, c.channels);
        double worst = 0;
        // This skips c.out / 10 frames (a tenth of a second) at each end. At 8000 Hz in stereo
        // that is 800 frames, or 1600 samples.
        for (std::size_t i = width * std::size_t(c.out / 10);
             i + width * std::size_t(c.out / 10) < out.size(); ++i)
            worst = std::max(worst, double(std::abs(out[i] - expected[i])));
        // The worst sample error must stay below 1e-3, against a tone of amplitude 0.5.
        EXPECT_LT(worst, 1e-3);
    }
}

TEST(ResamplerTest, OneThatCannotBeMadeSaysSoAndConvertsNothing) {
    // A zero and a negative input rate are both expected to fail construction.
    for (const int rate : {0, -8000}) {
        SCOPED_TRACE(rate);
        Resampler resampler(rate, 8000, 1, Resampler::Quality::Prompt);
        EXPECT_EQ(resampler.Error(), ResampleError::CannotMake);
        // The error carries a readable message, not just a code.
        EXPECT_FALSE(resampler.Error().message().empty());
        int given = 0;
        const auto sink = [&given](const float*, std::size_t) {
            ++given;
            return std::error_code();
        };
        const std::vector<float> sound(1000, 0.5f);
        // Push and Finish both return the construction error. The sink is never called, and the
        // reported delay is zero.
        EXPECT_EQ(resampler.Push(sound.data(), sound.size(), sink), ResampleError::CannotMake);
        EXPECT_EQ(resampler.Finish(sink), ResampleError::CannotMake);
        EXPECT_EQ(given, 0);
        EXPECT_EQ(resampler.DelayFrames(), 0);
    }
}

TEST(ResamplerTest, TheSinksErrorStopsTheConversion) {
    // Upsampling one second from 8000 to 48000 Hz gives the sink more than one chance to be
    // called.
    Resampler resampler(8000, 48000, 1, Resampler::Quality::VeryHigh);
    const std::vector<float> sound = Sine(800, 8000, 8000, 1);
    int given = 0;
    const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
    EXPECT_EQ(resampler.Push(sound.data(), sound.size(),
                             [&](const float*, std::size_t) {
                                 ++given;
                                 return full;
                             }),
              full);
    // Push returns the sink's own error unchanged, and the sink is not called again after its
    // first failure.
    EXPECT_EQ(given, 1);
}

} // namespace
