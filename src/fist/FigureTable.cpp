// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/FigureTable.h"

#include "fist/MorseTiming.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace fist {

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double Relative(double value, double ideal) {
    return std::abs(value - ideal) / ideal;
}

// A figure shown as it is, judged against nothing.
Figure Plain(const char* label, const char* key, double value, int decimals, const char* unit) {
    return {label, key, value, decimals, unit, "", 0, "", -1};
}

// A figure beside its ideal.
Figure Against(const char* label, const char* key, double value, int decimals, const char* unit,
               std::string ideal, double deviation) {
    return {label, key, value, decimals, unit, "", 0, std::move(ideal), deviation};
}

// A length in ms with its spread; judged by how much it varies, ideally not at all.
Figure Length(const char* label, const char* key, const char* spreadKey, double ms, double sdMs,
              double cv) {
    Figure length{label, key, ms, 1, "ms", spreadKey, sdMs, "SD 0", cv};
    length.spreadInUnit = true;
    return length;
}

// A kind of space in units against its ideal; not judged where the log
// holds none of it.
Figure Space(const char* label, const char* key, const char* spreadKey, double units,
             double sdUnits, double idealUnits, bool judgedWhenZero) {
    return {label,
            key,
            units,
            2,
            "units",
            spreadKey,
            sdUnits,
            Fixed(idealUnits, 0),
            units > 0 || judgedWhenZero ? Relative(units, idealUnits) : -1};
}

} // namespace

std::string Figure::ValueText() const {
    std::string text = (signedValue && value >= 0 ? "+" : "") + Fixed(value, decimals);
    if (!unit.empty())
        text += " " + unit;
    if (!spreadKey.empty())
        text +=
            ", " + spreadName + " " + Fixed(spread, decimals) + (spreadInUnit ? " " + unit : "");
    return text;
}

std::string Figure::ValueWithNote() const {
    return ValueText() + (note.empty() ? "" : " (" + note + ")");
}

std::vector<Figure> FigureTable(const Analysis& a) {
    using namespace timing;
    Figure drift =
        Against("Speed drift", "drift_pct", a.driftPct, 1, "%", "0 %",
                std::abs(a.driftPct) / 100); // the last quarter of the words against the first
    drift.signedValue = true;
    return {
        Plain("Speed", "wpm", a.wpm, 1, "WPM"),
        Against("Effective speed", "farnsworth_wpm", a.farnsworthWpm, 1, "WPM",
                Fixed(a.wpm, 1) + " WPM", a.wpm > 0 ? Relative(a.farnsworthWpm, a.wpm) : -1),
        Plain("Dit unit", "unit_ms", a.unitMs, 1, "ms"),
        Length("Dits", "dit_ms", "dit_sd_ms", a.ditMs, a.ditSdMs, a.ditCv),
        Length("Dahs", "dah_ms", "dah_sd_ms", a.dahMs, a.dahSdMs, a.dahCv),
        Against("Dah:dit ratio", "dah_dit_ratio", a.dahDitRatio, 2, "", Fixed(kDahUnits, 0),
                Relative(a.dahDitRatio, kDahUnits / kDitUnits)),
        Against("Weighting", "weight_pct", a.weightPct, 1, "%", Fixed(kWeightPct, 0) + " %",
                Relative(a.weightPct, kWeightPct)),
        Space("Element spaces", "element_space_units", "element_space_sd_units",
              a.elementSpaceUnits, a.elementSpaceSdUnits, kElementSpaceUnits, true),
        Space("Character spaces", "char_space_units", "char_space_sd_units", a.charSpaceUnits,
              a.charSpaceSdUnits, kCharacterSpaceUnits, false),
        Space("Word spaces", "word_space_units", "word_space_sd_units", a.wordSpaceUnits,
              a.wordSpaceSdUnits, kWordSpaceUnits, false),
        drift,
        Plain("Marks", "marks", a.marks, 0, ""),
        // A bounce in ten marks is far off.
        Against("Bounces merged", "bounces", a.bounces, 0, "", "0",
                a.marks > 0 ? 10.0 * a.bounces / a.marks : 0),
        Plain("Segments", "segments", a.segments, 0, ""),
    };
}

} // namespace fist
