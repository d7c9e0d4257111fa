// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/Report.h"

#include "fist/FigureTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace cli {

namespace {

// Labels padded so that the values stand in one column.
constexpr std::size_t kLabelWidth = 18;

// Formats up to three numbers into a 160-character buffer, cutting longer text there. A format
// that uses fewer numbers leaves the rest unread, which the printf family allows.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

} // namespace

// Pads "label:" with spaces to 18 characters and never truncates: "Text:" gets 13 spaces, while a
// label of 17 characters or more gets none and no longer lines up.
std::string LabelledLine(const std::string& label, const std::string& text) {
    std::string padded = label + ":";
    padded.resize(std::max(padded.size(), kLabelWidth), ' ');
    return padded + text + "\n";
}

std::string ReadableReport(const fist::Analysis& a) {
    std::string out;
    const auto line = [&out](const std::string& label, const std::string& text) {
        out += LabelledLine(label, text);
    };
    line("Text", a.text);
    for (const fist::Figure& figure : fist::FigureTable(a))
        line(figure.label,
             figure.ValueText() + (figure.ideal.empty() ? "" : " (ideal " + figure.ideal + ")"));
    // Each weakest character is followed by its mean and worst error, looked up in perCharacter,
    // as in " e (0.31, worst 1.20 units)"; substr(1) drops the space before the first one.
    if (!a.weakest.empty()) {
        std::string weakest;
        for (const std::string& text : a.weakest) {
            for (const fist::CharacterStats& stats : a.perCharacter) {
                if (stats.text == text)
                    weakest += " " + text +
                               Format(" (%.2f, worst %.2f units)", stats.meanErrorUnits,
                                      stats.worstErrorUnits);
            }
        }
        line("Weakest", weakest.substr(1));
    }
    return out;
}

nlohmann::json JsonReport(const fist::Analysis& a) {
    nlohmann::json report;
    for (const fist::Figure& figure : fist::FigureTable(a)) {
        // Counts stay whole numbers for a reader that takes them as such.
        if (figure.decimals == 0)
            report[figure.key] = static_cast<std::int64_t>(figure.value);
        else
            report[figure.key] = figure.value;
        // The spread goes under its own key beside the figure, only for figures that have a spread
        // key.
        if (!figure.spreadKey.empty())
            report[figure.spreadKey] = figure.spread;
    }
    nlohmann::json characters = nlohmann::json::array();
    for (const fist::CharacterStats& stats : a.perCharacter)
        characters.push_back({{"char", stats.text},
                              {"count", stats.count},
                              {"mean_error_units", stats.meanErrorUnits},
                              {"worst_error_units", stats.worstErrorUnits}});
    nlohmann::json speed = nlohmann::json::array();
    for (const fist::SpeedPoint& point : a.speed)
        speed.push_back({{"t_ms", point.tMs}, {"wpm", point.wpm}});
    // These four keys are written after the figures, so they would replace any figure that shared
    // a name.
    report["text"] = a.text;
    report["characters"] = characters;
    report["weakest"] = a.weakest;
    report["speed"] = speed;
    return report;
}

} // namespace cli
