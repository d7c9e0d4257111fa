// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "keyer/KeyerSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace keyer {

namespace {

// Each mode appears once, so NameOf and ModeNamed undo each other for these five modes.
constexpr std::array<std::pair<Mode, std::string_view>, 5> kNames{{
    {Mode::Straight, "straight"},
    {Mode::IambicA, "iambic-a"},
    {Mode::IambicB, "iambic-b"},
    {Mode::Ultimatic, "ultimatic"},
    {Mode::Bug, "bug"},
}};

// NaN compares false with everything, so std::clamp alone would return it. It is caught first
// instead. For example, Held(80, 5, 60, 20) gives 60, while Held(NaN, 5, 60, 20) gives 20.
double Held(double value, double low, double high, double otherwise) {
    return std::isnan(value) ? otherwise : std::clamp(value, low, high);
}

} // namespace

std::string_view NameOf(Mode mode) {
    for (const auto& [named, name] : kNames)
        if (named == mode)
            return name;
    // A value outside the table takes the default mode's name. That name is in the table, so this
    // recursion stops after one step.
    return NameOf(KeyerSettings{}.mode);
}

// The name must match exactly, case included. A name not in the table gives nullopt.
std::optional<Mode> ModeNamed(std::string_view name) {
    for (const auto& [mode, named] : kNames)
        if (named == name)
            return mode;
    return std::nullopt;
}

KeyerSettings Clamped(const KeyerSettings& settings) {
    const KeyerSettings defaults;
    // All fields are copied; only the three numbers and the mode are then replaced.
    KeyerSettings held = settings;
    held.wpm = Held(settings.wpm, kSlowestWpm, kFastestWpm, defaults.wpm);
    held.weightPct =
        Held(settings.weightPct, kLightestWeightPct, kHeaviestWeightPct, defaults.weightPct);
    held.dahDitRatio =
        Held(settings.dahDitRatio, kLowestDahDitRatio, kHighestDahDitRatio, defaults.dahDitRatio);
    // A value outside the enumeration (a damaged setting cast in) is the default.
    held.mode = ModeNamed(NameOf(settings.mode)).value_or(defaults.mode);
    return held;
}

} // namespace keyer
