// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/CharacterPrior.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace fist {

// Texts not in the table get log(0.05 / 100), which is below every listed share: the smallest is Z
// at 0.07.
double CharacterLogPrior(std::string_view text) {
    // Shares in percent. Letters: the usual English letter frequencies,
    // scaled to leave room for figures and signs.
    static const std::unordered_map<std::string, double> logPriors = [] {
        // The lambda runs once, on the first call, because a function-local static is initialised
        // only once, and that is thread-safe. Every later call just looks up the result.
        const std::unordered_map<std::string, double> percent = {
            {"E", 11.0},   {"T", 8.1},    {"A", 7.2}, {"O", 6.7}, {"I", 6.2},    {"N", 6.0},
            {"S", 5.6},    {"H", 5.4},    {"R", 5.3}, {"D", 3.8}, {"L", 3.6},    {"C", 2.5},
            {"U", 2.5},    {"M", 2.2},    {"W", 2.1}, {"F", 2.0}, {"G", 1.8},    {"Y", 1.8},
            {"P", 1.7},    {"B", 1.3},    {"V", 0.9}, {"K", 0.7}, {"J", 0.15},   {"X", 0.15},
            {"Q", 0.1},    {"Z", 0.07},   {"0", 0.6}, {"1", 0.6}, {"2", 0.6},    {"3", 0.6},
            {"4", 0.6},    {"5", 0.6},    {"6", 0.6}, {"7", 0.6}, {"8", 0.6},    {"9", 0.6},
            {".", 0.3},    {",", 0.3},    {"?", 0.3}, {"/", 0.3}, {"<AR>", 0.2}, {"<SK>", 0.2},
            {"<BT>", 0.2}, {"<KN>", 0.2},
        };
        std::unordered_map<std::string, double> logs;
        // Percent becomes a probability before the log: E at 11.0 gives log(0.11), about -2.21.
        for (const auto& [character, share] : percent)
            logs.emplace(character, std::log(share / 100));
        return logs;
    }();
    // The map's keys are std::string, so the view is copied into one for the lookup.
    const auto it = logPriors.find(std::string(text));
    return it == logPriors.end() ? std::log(0.05 / 100) : it->second;
}

} // namespace fist
