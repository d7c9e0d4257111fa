// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/FigureTable.h"
#include "practice/Scorer.h"

#include <vector>

namespace practice {

// The figures of a score, in the order they are shown, in the same table
// as a fist's figures: the readable score, its JSON and the score window
// all come from it.
std::vector<fist::Figure> ScoreFigures(const Score& score);

// How many characters of the text were keyed right.
int RightCharacters(const Score& score);

} // namespace practice
