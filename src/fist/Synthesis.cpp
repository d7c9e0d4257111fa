// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Synthesis.h"

#include "fist/Morse.h"
#include "log/KeyingLog.h"

#include <algorithm>
#include <cmath>

namespace fist {

namespace {

// Keys a text as an ideal hand does, telling change(time, state) of every
// key change; returns the time of the last.
template <typename Change>
double KeyIdeally(std::string_view text, const SynthesisOptions& options, Change change) {
    const double wpm = std::clamp(options.wpm, 1.0, 200.0);
    const double unit = 1200.0 / wpm;
    const double dit = 2 * unit * std::clamp(options.weightPct, 10.0, 90.0) / 100;
    // Weighting lengthens every mark and shortens every space by the same
    // amount, so a character takes as long as at 50 %.
    const double shift = dit - unit;
    const double dah = dit * std::clamp(options.dahDitRatio, 1.5, 10.0);
    const double elementSpace = unit - shift;
    double charSpace = 3 * unit - shift;
    double wordSpace = 7 * unit - shift;
    if (options.farnsworthWpm > 0 && options.farnsworthWpm < wpm) {
        // The 19 units of spacing in a standard word take what the lower
        // overall speed leaves after its 31 units of characters.
        const double s = options.farnsworthWpm;
        const double spacingMs = 1000 * (60 * wpm - 37.2 * s) / (s * wpm);
        charSpace = 3 * spacingMs / 19 - shift;
        wordSpace = 7 * spacingMs / 19 - shift;
    }

    double now = 0;
    bool first = true;
    bool wordGap = false;
    for (const std::string& symbol : KeyedSymbols(text)) {
        if (symbol == " ") {
            wordGap = true;
            continue;
        }
        if (!first)
            now += wordGap ? wordSpace : charSpace;
        first = false;
        wordGap = false;
        const std::string_view pattern = PatternOf(symbol);
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0)
                now += elementSpace;
            change(now, 1);
            now += pattern[i] == '-' ? dah : dit;
            change(now, 0);
        }
    }
    return now;
}

} // namespace

std::string SynthesizeLog(std::string_view text, const SynthesisOptions& options) {
    std::string log;
    KeyIdeally(text, options, [&log](double now, int state) {
        const double ms = std::min(std::round(now), static_cast<double>(keylog::kLatestLogTimeMs));
        log += keylog::FormatLogLine(static_cast<std::int32_t>(ms), state);
        log += '\n';
    });
    return log;
}

double SynthesizedLengthMs(std::string_view text, const SynthesisOptions& options) {
    return KeyIdeally(text, options, [](double, int) {});
}

} // namespace fist
