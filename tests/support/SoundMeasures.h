// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "render/RenderPlan.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace testing_support {

// What the rate-conversion tests and the render figures measure of a
// rendering, alike.

// The power of the frequency hz over one second of samples from `from`,
// where every whole number of hertz is orthogonal to every other.
inline double Power(const std::vector<float>& samples, std::size_t from, int rate, double hz) {
    const double w = 2 * std::numbers::pi * hz / rate;
    double re = 0, im = 0;
    for (std::size_t n = 0; n < std::size_t(rate); ++n) {
        re += samples[from + n] * std::cos(w * double(n));
        im += samples[from + n] * std::sin(w * double(n));
    }
    return re * re + im * im;
}

// A rendering's value at a time between its samples (Catmull-Rom: at 48 kHz
// its error on an 800 Hz tone is about 1e-4 of the tone).
inline double ValueAt(const std::vector<float>& samples, double position) {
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

// How far `sound` (at rate) lies behind `reference` (the default rate's
// rendering) around a moment, in output samples: the shift that best fits
// the one onto the other over the moment's 3 ms either side (least squares,
// one step of Newton from no shift, exact for shifts far below a tone's
// cycle).
inline double ShiftAround(const std::vector<float>& sound, const std::vector<float>& reference,
                          int rate, double ms) {
    const double step = double(render::kDefaultRate) / rate;
    const auto from = std::size_t(std::max(0.0, (ms - 3) * rate / 1000));
    const auto to = std::min(sound.size(), std::size_t((ms + 3) * rate / 1000));
    double along = 0, slopes = 0;
    for (std::size_t n = from; n < to; ++n) {
        const double at = double(n) * step;
        // The reference's slope per output sample.
        const double slope = (ValueAt(reference, at + 0.5) - ValueAt(reference, at - 0.5)) / step;
        along += (ValueAt(reference, at) - sound[n]) * slope;
        slopes += slope * slope;
    }
    return along / slopes;
}

} // namespace testing_support
