// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keyer {

// How the keyer makes elements of the paddles.
enum class Mode : std::uint8_t {
    Straight,  // the dit contact keys directly; the dah contact is not used
    IambicA,   // alternates while squeezed; a squeeze released ends with the element sent
    IambicB,   // as A, but a squeeze released during an element adds the opposite one
    Ultimatic, // while both are held, the paddle pressed last repeats its element
    Bug,       // dits made while the dit paddle is held; the dah contact keys directly
};

// The name a mode has in the settings file and on the command line
// ("straight", "iambic-a", "iambic-b", "ultimatic", "bug").
std::string_view NameOf(Mode mode);
std::optional<Mode> ModeNamed(std::string_view name);

// The speeds a keyer sends at: slower than 5 WPM no one practises with a
// keyer, faster than 60 a dit is shorter than the contacts' bounce.
inline constexpr double kSlowestWpm = 5;
inline constexpr double kFastestWpm = 60;
// Weightings and ratios an operator sets a keyer to; beyond them the
// keying no longer reads as Morse.
inline constexpr double kLightestWeightPct = 25;
inline constexpr double kHeaviestWeightPct = 75;
inline constexpr double kLowestDahDitRatio = 2;
inline constexpr double kHighestDahDitRatio = 6;

struct KeyerSettings {
    Mode mode = Mode::IambicB;
    double wpm = 20;
    double weightPct = 50;  // 100 * dit / (dit + element space); 50 is the standard
    double dahDitRatio = 3; // dah length over dit length
};

// The settings held to the ranges above; a value that is not a number
// takes the default.
KeyerSettings Clamped(const KeyerSettings& settings);

} // namespace keyer
