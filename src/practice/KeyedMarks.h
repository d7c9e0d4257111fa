// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Timeline.h"
#include "log/LogSource.h"
#include "practice/TargetText.h"

#include <cstdint>
#include <vector>

namespace practice {

// A mark as the scorer reads it against the sender's tracked timing.
struct KeyedMark {
    double units = 0;        // its length in local dit units
    bool dah = false;        // read as a dah: nearer the tracked dah than the dit
    bool dahInDoubt = false; // so near the boundary that it is read either way
    double unitMs = 0;       // the local dit unit
    double gapUnits = 0;     // the space before it in units; 0 for the first of a run
    Gap gap = Gap::Word;     // that space as a receiver likeliest reads it
    Gap gapOr = Gap::Word;   // the kind it may as well be read as (gap where it is clear)
    bool restart = false;    // the first mark of the log or after its time base restarted
    int fromLine = -1;
    int toLine = -1;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

// The marks of a keying log, each read against the hand's own dit and dah:dit
// ratio tracked there (no speed given in advance), with the space before it.
std::vector<KeyedMark> ReadKeyedMarks(const keylog::LogSource& log);
std::vector<KeyedMark> ReadKeyedMarks(const fist::Timeline& timeline);

// Whether a receiver may read the mark as this kind of element.
inline bool MayReadAs(const KeyedMark& mark, bool dah) {
    return mark.dah == dah || mark.dahInDoubt;
}

// Whether a receiver may read the space before the mark as this kind.
inline bool MayReadGapAs(const KeyedMark& mark, Gap gap) {
    return mark.gap == gap || mark.gapOr == gap;
}

} // namespace practice
