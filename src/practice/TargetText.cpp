// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/TargetText.h"

#include "fist/Morse.h"
#include "fist/MorseTiming.h"

namespace practice {

// Spaces are not characters: any run of them marks the next character as a word start, and the
// first character always starts a word. Only a character's first element carries a Word or
// Character gap, and the elements after it carry Element. For example, "A B" gives A as (dit,
// Word) then (dah, Element), and B as (dah, Word) and so on. firstElement is the element count
// before A's elements are pushed.
Target ReadTarget(std::string_view text) {
    Target target;
    bool wordStarts = true;
    for (const std::string& symbol : fist::KeyedSymbols(text)) {
        if (symbol == " ") {
            wordStarts = true;
            continue;
        }
        const int index = static_cast<int>(target.characters.size());
        TargetCharacter character{symbol, std::string(fist::PatternOf(symbol)), wordStarts,
                                  static_cast<int>(target.elements.size())};
        for (std::size_t k = 0; k < character.pattern.size(); ++k) {
            const Gap gap = k > 0 ? Gap::Element : wordStarts ? Gap::Word : Gap::Character;
            target.elements.push_back({character.pattern[k] == '-', gap, index});
        }
        target.characters.push_back(std::move(character));
        wordStarts = false;
    }
    return target;
}

// A Gap outside the three kinds yields 0.
double IdealUnits(Gap gap) {
    switch (gap) {
    case Gap::Element:
        return fist::timing::kElementSpaceUnits;
    case Gap::Character:
        return fist::timing::kCharacterSpaceUnits;
    case Gap::Word:
        return fist::timing::kWordSpaceUnits;
    }
    return 0;
}

} // namespace practice
