// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/Alignment.h"
#include "practice/KeyedMarks.h"
#include "practice/TargetText.h"

#include <vector>

namespace practice {

// A run of marks keyed for no character of the text, first to last.
struct FreeRun {
    int first = 0;
    int last = 0;
};

// The alignment as each mark, element and character sees it.
struct AlignedMarks {
    std::vector<int> elementMark;   // -1: missing
    std::vector<int> markElement;   // -1: extra
    std::vector<int> markCharacter; // the target character a mark is keyed for, or -1
    std::vector<bool> missed, notKeyed;
    std::vector<std::vector<int>> ownMarks; // each character's marks, in order
    std::vector<FreeRun> freeRuns;          // in reading order

    // The character the last mark keyed for one before this mark is keyed
    // for, or -1.
    int CharacterBefore(int mark) const;
    // The character the first matched mark after this one keys, or -1.
    int CharacterAfter(int mark) const;
};

// The marks as the alignment reads them: a mark or space a receiver may read
// either way is read as the text wants it there.
std::vector<KeyedMark> HeardMarks(const std::vector<KeyedMark>& marks,
                                  const std::vector<AlignedStep>& steps);

// Indexes the alignment, and gives the marks too many their characters:
// those next to a character's own with no gap between are its elements too
// many; the rest are keying of their own.
AlignedMarks MatchMarks(const Target& target, const std::vector<KeyedMark>& marks,
                        const std::vector<AlignedStep>& steps);

} // namespace practice
