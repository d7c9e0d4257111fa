// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// The arithmetic of Morse speed, in one place: the dit unit and words per
// minute, the standard word, the ideal lengths in units, and Farnsworth
// spacing. Everything that turns a speed into milliseconds, or the other
// way, asks here.
namespace fist::timing {

// The standard word "PARIS " lasts 50 units: 31 in its characters (their
// elements and the spaces within them) and 19 in the spaces between them
// (four character spaces of 3 and the word space of 7).
inline constexpr double kStandardWordUnits = 50;
inline constexpr double kStandardWordCharacterUnits = 31;
inline constexpr double kStandardWordSpacingUnits = 19;

// The ideal lengths, in units.
inline constexpr double kDitUnits = 1;
inline constexpr double kDahUnits = 3;
inline constexpr double kElementSpaceUnits = 1;
inline constexpr double kCharacterSpaceUnits = 3;
inline constexpr double kWordSpaceUnits = 7;
// The ideal weighting, 100 * dit / (dit + element space): a dit as long as
// the space after it.
inline constexpr double kWeightPct = 100 * kDitUnits / (kDitUnits + kElementSpaceUnits);

inline constexpr double kMsPerMinute = 60'000;

// At w words per minute a standard word takes 60000 / w ms, so a unit lasts
// 1200 / w ms.
constexpr double UnitMs(double wpm) {
    return kMsPerMinute / kStandardWordUnits / wpm;
}
constexpr double Wpm(double unitMs) {
    return kMsPerMinute / kStandardWordUnits / unitMs;
}

// Words per minute of a sending that took elapsedMs for so many units.
constexpr double WpmOfUnitsSent(double units, double elapsedMs) {
    return (units / kStandardWordUnits) / (elapsedMs / kMsPerMinute);
}

// Farnsworth spacing: characters at wpm, the text at the lower overallWpm,
// by stretching only the spaces between characters and words. The 19
// spacing units of a standard word take what the overall speed leaves after
// its 31 units of characters; this is one of them, in ms. Without a lower
// overall speed it is the plain unit.
constexpr double SpacingUnitMs(double wpm, double overallWpm) {
    if (overallWpm <= 0 || overallWpm >= wpm)
        return UnitMs(wpm);
    const double wordMs = kMsPerMinute / overallWpm;
    return (wordMs - kStandardWordCharacterUnits * UnitMs(wpm)) / kStandardWordSpacingUnits;
}

// The lengths an ideal hand (or a keyer) gives the elements of a character
// at a speed, a weighting and a dah:dit ratio, in the unit's own measure.
// At weighting p a dit and an element space, together two units, split
// p : 100 - p; the dah is the ratio times the dit. Weighting lengthens every
// mark and shortens every space by the same amount (shift), so a character
// takes as long as at 50 %.
struct ElementLengths {
    double dit = 1;
    double dah = 3;
    double elementSpace = 1;
    double shift = 0; // added to every mark, taken from every space
};

// The weightings and ratios an element plan takes; beyond them a space
// would vanish or a dah be no longer than a dit.
inline constexpr double kLightestWeightPct = 10;
inline constexpr double kHeaviestWeightPct = 90;
inline constexpr double kLowestDahDitRatio = 1.5;
inline constexpr double kHighestDahDitRatio = 10;

constexpr ElementLengths WeightedElements(double unit, double weightPct, double dahDitRatio) {
    const double weight = weightPct < kLightestWeightPct   ? kLightestWeightPct
                          : weightPct > kHeaviestWeightPct ? kHeaviestWeightPct
                                                           : weightPct;
    const double ratio = dahDitRatio < kLowestDahDitRatio    ? kLowestDahDitRatio
                         : dahDitRatio > kHighestDahDitRatio ? kHighestDahDitRatio
                                                             : dahDitRatio;
    const double dit = 2 * unit * weight / 100;
    const double shift = dit - unit;
    return {dit, dit * ratio, kElementSpaceUnits * unit - shift, shift};
}

} // namespace fist::timing
