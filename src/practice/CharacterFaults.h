// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/AlignedMarks.h"
#include "practice/KeyedMarks.h"
#include "practice/Scorer.h"
#include "practice/TargetText.h"

#include <string>
#include <vector>

namespace practice {

// A character of the text and what was keyed for it.
struct KeyedCharacter {
    int index = 0;
    ScoredCharacter scored; // read; its verdict, errors and timing still to come
    std::string keyedAs;    // "R keyed as ·-·· (L)", the start of its sentences
};

// Reads the marks keyed for character c (there is at least one).
KeyedCharacter ReadKeyedCharacter(const Target& target, const std::vector<KeyedMark>& marks,
                                  const AlignedMarks& aligned, int c);

// Its faults in reading order: its elements (each of the wrong kind, left
// out or too many), the gaps that split it, and the space before it against
// the character keyed before, scored already.
std::vector<ScoringError> CharacterFaults(const Target& target, const std::vector<KeyedMark>& marks,
                                          const AlignedMarks& aligned, const KeyedCharacter& keyed,
                                          const std::vector<ScoredCharacter>& scoredBefore);

} // namespace practice
