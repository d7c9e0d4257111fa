// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/ScoreFigures.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace practice {

// Only the verdict Right counts; characters keyed wrong and characters not keyed do not.
int RightCharacters(const Score& score) {
    return static_cast<int>(std::count_if(
        score.characters.begin(), score.characters.end(),
        [](const ScoredCharacter& character) { return character.verdict == Verdict::Right; }));
}

std::vector<fist::Figure> ScoreFigures(const Score& score) {
    // The last value is the shortfall from 100 % as a fraction: 92.5 % gives 0.075.
    fist::Figure accuracy{"Accuracy",
                          "accuracy_pct",
                          score.accuracyPct,
                          1,
                          "%",
                          "",
                          0,
                          "100 %",
                          (100 - score.accuracyPct) / 100};
    // Gives, say, "37 of 40 characters right, 39 keyed": the middle count is every character of
    // the text, the last those not left unkeyed, as Summarise counts them.
    accuracy.note = std::to_string(RightCharacters(score)) + " of " +
                    std::to_string(score.characters.size()) + " characters right, " +
                    std::to_string(score.keyedCharacters) + " keyed";
    // Both speeds take -1 in the last place, where accuracy and timing put a value taken from the
    // score.
    fist::Figure speed{"Speed", "wpm", score.wpm, 1, "WPM", "", 0, "", -1};
    fist::Figure effective{
        "Effective speed", "effective_wpm", score.effectiveWpm, 1, "WPM", "", 0, "", -1};
    // Judged by the mean deviation, in units: a tenth of a unit is a good hand.
    fist::Figure timing{"Timing error",
                        "timing_error_units",
                        score.meanTimingErrorUnits,
                        2,
                        "units",
                        "worst_timing_error_units",
                        score.worstTimingErrorUnits,
                        "0",
                        score.meanTimingErrorUnits};
    // The spread shown beside the mean timing error is the worst single deviation, labelled
    // "worst" and marked as being in the figure's own unit.
    timing.spreadName = "worst";
    timing.spreadInUnit = true;
    return {accuracy, speed, effective, timing};
}

} // namespace practice
