// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/AlignedMarks.h"
#include "practice/KeyedMarks.h"
#include "practice/Scorer.h"
#include "practice/TargetText.h"

#include <map>
#include <vector>

namespace practice {

// The keying of its own, named: a character keyed once more beside itself
// belongs to that character; anything else is keying where the text has
// nothing, told after the character before it.
struct FreeKeyingErrors {
    std::map<int, std::vector<ScoringError>> twice; // by the character keyed twice
    std::map<int, std::vector<ScoringError>> after; // by the character before (-1: none)
};

FreeKeyingErrors NameFreeKeying(const Target& target, const std::vector<KeyedMark>& marks,
                                const AlignedMarks& aligned);

} // namespace practice
