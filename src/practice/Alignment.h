// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/KeyedMarks.h"
#include "practice/TargetText.h"

#include <cstdint>
#include <vector>

namespace practice {

enum class Step : std::uint8_t {
    Match,           // a mark keys an element (of the right kind or not)
    Extra,           // a mark keys no element of the text
    MissingElement,  // an element no mark keys
    MissedCharacter, // a character left out whole
    NotKeyed,        // a character before the keying starts or after it stops
};

struct AlignedStep {
    Step step;
    int mark = -1;      // Match, Extra
    int element = -1;   // Match, MissingElement: the element; Extra: the elements keyed before it
    int character = -1; // MissedCharacter, NotKeyed
    // Match, Extra: the mark and the space before it as this explanation
    // reads them. Where a receiver may read either, it is the one the text
    // wants there.
    bool dah = false;
    Gap gap = Gap::Word;
};

// The cheapest explanation of the marks as a keying of the target, in
// reading order (by marks, then by elements).
std::vector<AlignedStep> Align(const Target& target, const std::vector<KeyedMark>& marks);

} // namespace practice
