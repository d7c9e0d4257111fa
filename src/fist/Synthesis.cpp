// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Synthesis.h"

#include "fist/Morse.h"
#include "log/KeyingLog.h"

#include <algorithm>
#include <cmath>

namespace fist {

std::string SynthesizeLog(std::string_view text, const SynthesisOptions& options) {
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

    std::string log;
    double now = 0;
    const auto change = [&](int state) {
        log += keylog::FormatLogLine(static_cast<std::int32_t>(std::llround(now)), state);
        log += '\n';
    };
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
            change(1);
            now += pattern[i] == '-' ? dah : dit;
            change(0);
        }
    }
    return log;
}

} // namespace fist
