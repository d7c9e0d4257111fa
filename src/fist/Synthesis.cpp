// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Synthesis.h"

#include "fist/Morse.h"
#include "fist/MorseTiming.h"
#include "log/KeyingLog.h"

#include <algorithm>
#include <cmath>

namespace fist {

namespace {

// Keys a text as an ideal hand does, telling change(time, state) of every
// key change; returns the time of the last.
template <typename Change>
double KeyIdeally(std::string_view text, const SynthesisOptions& options, Change change) {
    // Clamping keeps the unit finite and positive. At 20 wpm a unit is 60 ms.
    const double wpm = std::clamp(options.wpm, 1.0, 200.0);
    const double unit = timing::UnitMs(wpm);
    // At 20 wpm, 50 % weighting and ratio 3 this gives dit 60, dah 180 and element space 60 ms. At
    // 60 % it gives dit 72, shift 12 and element space 48 ms.
    const timing::ElementLengths elements =
        timing::WeightedElements(unit, options.weightPct, options.dahDitRatio);
    const double shift = elements.shift;
    const double dit = elements.dit;
    const double dah = elements.dah;
    const double elementSpace = elements.elementSpace;
    const double spacingUnit = timing::SpacingUnitMs(wpm, options.farnsworthWpm);
    // Gaps also give up the shift, so each weighted mark's extra length comes out of the space
    // after it. With Farnsworth 10 at 20 wpm, the spacing unit is (6000 − 31·60)/19 ≈ 217.9 ms, so
    // a character space is about 653.7 ms.
    const double charSpace = timing::kCharacterSpaceUnits * spacingUnit - shift;
    const double wordSpace = timing::kWordSpaceUnits * spacingUnit - shift;

    double now = 0;
    bool first = true;
    bool wordGap = false;
    for (const std::string& symbol : KeyedSymbols(text)) {
        if (symbol == " ") {
            wordGap = true;
            continue;
        }
        // A space is added only before each symbol after the first, so the keying starts at 0 and
        // ends on a key-up.
        if (!first)
            now += wordGap ? wordSpace : charSpace;
        first = false;
        wordGap = false;
        const std::string_view pattern = PatternOf(symbol);
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0)
                now += elementSpace;
            // A key-down at the start of each element and a key-up at its end. No element space
            // follows the last element of a symbol.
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
        // Rounded to whole ms and capped so the int32 cast stays in range. Any later times all
        // fall on the cap.
        const double ms = std::min(std::round(now), static_cast<double>(keylog::kLatestLogTimeMs));
        log += keylog::FormatLogLine(static_cast<std::int32_t>(ms), state);
        log += '\n';
    });
    return log;
}

double SynthesizedLengthMs(std::string_view text, const SynthesisOptions& options) {
    // The same keying with a callback that does nothing, so the length matches SynthesizeLog's
    // last change without building the log.
    return KeyIdeally(text, options, [](double, int) {});
}

} // namespace fist
