// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/KeyedMarks.h"
#include "practice/Scorer.h"
#include "practice/TargetText.h"

#include <vector>

namespace practice {

// The deviations from the ideal timing gathered over the whole keying.
struct TimingTotals {
    double sum = 0;
    double worst = 0;
    int count = 0;
};

// A character's marks (own, in order) and the spaces inside it against the
// ideal at the local unit: its mean and worst deviation and its unit.
void TimeCharacter(const std::vector<KeyedMark>& marks, const std::vector<int>& own,
                   ScoredCharacter& scored, TimingTotals& totals);

// The figures of the whole keying once every character is scored: accuracy,
// timing, speeds, and the tally of each character.
void Summarise(const Target& target, const std::vector<KeyedMark>& marks,
               const TimingTotals& totals, Score& score);

} // namespace practice
