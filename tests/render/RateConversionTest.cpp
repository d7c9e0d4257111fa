// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Rates the upsampler cannot make are converted from the mix in one stage:
// the converted sound must be the default rendering itself, sample for
// sample where the two rates' samples meet, and free of the tone's images.
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "render/RenderPlan.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

std::vector<float> Render(const std::string& text, int rate) {
    std::error_code error;
    std::vector<float> samples = render::RenderLogSamples(keylog::TextLog(text), rate, error);
    EXPECT_FALSE(error) << error.message();
    return samples;
}

// The default rendering's value at a time between its samples (Catmull-Rom:
// at 48 kHz its error on an 800 Hz tone is about 1e-4 of the tone).
double ValueAt(const std::vector<float>& samples, double position) {
    const auto i = static_cast<std::ptrdiff_t>(std::floor(position));
    const double t = position - static_cast<double>(i);
    const auto at = [&](std::ptrdiff_t k) {
        return k < 0 || k >= static_cast<std::ptrdiff_t>(samples.size())
                   ? 0.0
                   : double(samples[static_cast<std::size_t>(k)]);
    };
    const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    return p1 + 0.5 * t *
                    (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
}

constexpr double kToneHz = 800;

// How far the converted sound lies behind the default rendering around a
// moment, in output samples: the shift that best fits the one onto the
// other over the moment's 3 ms either side (least squares, one step of
// Newton from no shift, exact for shifts far below a tone's cycle).
double ShiftAround(const std::vector<float>& converted, const std::vector<float>& reference,
                   int rate, double ms) {
    const double step = double(render::kDefaultRate) / rate;
    const auto from = std::size_t(std::max(0.0, (ms - 3) * rate / 1000));
    const auto to = std::min(converted.size(), std::size_t((ms + 3) * rate / 1000));
    double along = 0, slopes = 0;
    for (std::size_t n = from; n < to; ++n) {
        const double at = double(n) * step;
        // The reference's slope per output sample.
        const double slope = (ValueAt(reference, at + 0.5) - ValueAt(reference, at - 0.5)) / step;
        along += (ValueAt(reference, at) - converted[n]) * slope;
        slopes += slope * slope;
    }
    return along / slopes;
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

// The power of the frequency hz over whole seconds of samples, where every
// whole number of hertz is orthogonal to every other.
double Power(const std::vector<float>& samples, std::size_t from, int rate, double hz) {
    const double w = 2 * std::numbers::pi * hz / rate;
    double re = 0, im = 0;
    for (std::size_t n = 0; n < std::size_t(rate); ++n) {
        re += samples[from + n] * std::cos(w * double(n));
        im += samples[from + n] * std::sin(w * double(n));
    }
    return re * re + im * im;
}

TEST(RateConversionTest, TheTonesImagesFallFarBelowIt) {
    for (const int rate : {11025, 22050, 44100, 192000}) {
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        const std::vector<float> samples = Render("0\t1\n1500\t0\n", rate);
        const auto from = std::size_t(rate / 4);
        ASSERT_GT(samples.size(), from + std::size_t(rate));
        const double tone = Power(samples, from, rate, kToneHz);
        // The images the upsampler leaves at every multiple of the mix rate
        // on either side, up to the converted rate's Nyquist frequency.
        for (int image = 8000 - 800; image < rate / 2;
             image += image % 8000 == 7200 ? 1600 : 6400) {
            SCOPED_TRACE(std::to_string(image) + " Hz");
            EXPECT_LT(10 * std::log10(Power(samples, from, rate, image) / tone), -80);
        }
    }
}

} // namespace
