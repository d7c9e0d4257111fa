// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Rates the upsampler cannot make are converted from the mix in one stage:
// the converted sound must be the default rendering itself, sample for
// sample where the two rates' samples meet, and free of the tone's images.
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "render/RenderPlan.h"
#include "support/SoundMeasures.h"
#include "tone/Rates.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using testing_support::Power;
using testing_support::ShiftAround;
using testing_support::ValueAt;

std::vector<float> Render(const std::string& text, int rate) {
    std::error_code error;
    std::vector<float> samples = render::RenderLogSamples(keylog::TextLog(text), rate, error);
    EXPECT_FALSE(error) << error.message();
    return samples;
}

TEST(RateConversionTest, ConvertedSoundIsTheDefaultRenderingAtItsOwnRate) {
    // Tones at odd milliseconds and of odd lengths, and one long enough to
    // show any drift of the rate.
    const std::vector<int> edgesMs = {0, 37, 81, 142, 203, 205, 260, 2263};
    std::string log;
    for (std::size_t i = 0; i < edgesMs.size(); ++i)
        log += std::to_string(edgesMs[i]) + (i % 2 == 0 ? "\t1\n" : "\t0\n");
    const std::vector<float> reference = Render(log, render::kDefaultRate);
    const double peak = tone::kAmplitude / 128.0;
    for (const int rate : {11025, 22050, 44100, 88200, 192000, 8001}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        const std::vector<float> converted = Render(log, rate);
        const double step = double(render::kDefaultRate) / rate;
        EXPECT_NEAR(double(converted.size()), double(reference.size()) / step, 2);
        // Every tone starts and ends where the default rendering's does.
        for (const int ms : edgesMs)
            EXPECT_LT(std::abs(ShiftAround(converted, reference, rate, ms)), 0.1)
                << "at the edge at " << ms << " ms";
        // And is the same sound throughout: the converted one is only
        // without the images the upsampler leaves, which are largest where
        // a tone starts or ends (1.7% of the tone, within 2 ms of an edge).
        double worst = 0;
        for (std::size_t n = 0; n < converted.size(); ++n)
            worst = std::max(worst, std::abs(converted[n] - ValueAt(reference, double(n) * step)));
        EXPECT_LT(worst, 0.025 * peak);
    }
}

TEST(RateConversionTest, TheTonesImagesFallFarBelowIt) {
    for (const int rate : {11025, 22050, 44100, 192000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        const std::vector<float> samples = Render("0\t1\n1500\t0\n", rate);
        const auto from = std::size_t(rate / 4);
        ASSERT_GT(samples.size(), from + std::size_t(rate));
        const double tonePower = Power(samples, from, rate, tone::kToneHz);
        // The images the upsampler leaves at every multiple of the mix rate
        // on either side, up to the converted rate's Nyquist frequency.
        for (int image = 8000 - 800; image < rate / 2;
             image += image % 8000 == 7200 ? 1600 : 6400) {
            SCOPED_TRACE(std::to_string(image) + " Hz");
            EXPECT_LT(10 * std::log10(Power(samples, from, rate, image) / tonePower), -80);
        }
    }
}

} // namespace
