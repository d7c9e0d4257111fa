// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/Report.h"

#include <cstdio>

namespace cli {

namespace {

std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

} // namespace

std::string ReadableReport(const fist::Analysis& a) {
    std::string out;
    out += "Text:             " + a.text + "\n";
    out += Format("Speed:            %.1f WPM (effective %.1f WPM), dit unit %.1f ms\n", a.wpm,
                  a.farnsworthWpm, a.unitMs);
    out += Format("Dits:             %.1f ms, SD %.1f ms (CV %.0f %%)\n", a.ditMs, a.ditSdMs,
                  100 * a.ditCv);
    out += Format("Dahs:             %.1f ms, SD %.1f ms (CV %.0f %%)\n", a.dahMs, a.dahSdMs,
                  100 * a.dahCv);
    out += Format("Dah:dit ratio:    %.2f (ideal 3)\n", a.dahDitRatio);
    out += Format("Weighting:        %.1f %% (ideal 50)\n", a.weightPct);
    out += Format("Element spaces:   %.2f units, SD %.2f (ideal 1)\n", a.elementSpaceUnits,
                  a.elementSpaceSdUnits);
    out += Format("Character spaces: %.2f units, SD %.2f (ideal 3)\n", a.charSpaceUnits,
                  a.charSpaceSdUnits);
    out += Format("Word spaces:      %.2f units, SD %.2f (ideal 7)\n", a.wordSpaceUnits,
                  a.wordSpaceSdUnits);
    out += Format("Speed drift:      %+.1f %% (last quarter against the first)\n", a.driftPct);
    out += Format("Marks:            %.0f, bounces merged: %.0f, segments: %.0f\n", a.marks,
                  a.bounces, a.segments);
    if (!a.weakest.empty()) {
        out += "Weakest:         ";
        for (const std::string& text : a.weakest) {
            for (const fist::CharacterStats& stats : a.perCharacter) {
                if (stats.text == text)
                    out += " " + text +
                           Format(" (%.2f, worst %.2f units)", stats.meanErrorUnits,
                                  stats.worstErrorUnits);
            }
        }
        out += "\n";
    }
    return out;
}

nlohmann::json JsonReport(const fist::Analysis& a) {
    nlohmann::json characters = nlohmann::json::array();
    for (const fist::CharacterStats& stats : a.perCharacter)
        characters.push_back({{"char", stats.text},
                              {"count", stats.count},
                              {"mean_error_units", stats.meanErrorUnits},
                              {"worst_error_units", stats.worstErrorUnits}});
    nlohmann::json speed = nlohmann::json::array();
    for (const fist::SpeedPoint& point : a.speed)
        speed.push_back({{"t_ms", point.tMs}, {"wpm", point.wpm}});
    return {
        {"wpm", a.wpm},
        {"farnsworth_wpm", a.farnsworthWpm},
        {"unit_ms", a.unitMs},
        {"dit_ms", a.ditMs},
        {"dit_sd_ms", a.ditSdMs},
        {"dah_ms", a.dahMs},
        {"dah_sd_ms", a.dahSdMs},
        {"dah_dit_ratio", a.dahDitRatio},
        {"weight_pct", a.weightPct},
        {"element_space_units", a.elementSpaceUnits},
        {"char_space_units", a.charSpaceUnits},
        {"word_space_units", a.wordSpaceUnits},
        {"drift_pct", a.driftPct},
        {"marks", a.marks},
        {"bounces", a.bounces},
        {"segments", a.segments},
        {"text", a.text},
        {"characters", characters},
        {"weakest", a.weakest},
        {"speed", speed},
    };
}

} // namespace cli
