// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace practice {

// The kinds of space in Morse, as a receiver tells them apart.
enum class Gap : std::uint8_t { Element, Character, Word };

// One character of the text to key.
struct TargetCharacter {
    std::string text;    // "A", "<AR>"
    std::string pattern; // ".-"
    bool startsWord = false;
    int firstElement = 0; // into Target::elements
};

// One element of the text as an ideal hand keys it, and the space before it.
struct TargetElement {
    bool dah = false;
    Gap gapBefore = Gap::Element;
    int character = 0;
};

struct Target {
    std::vector<TargetCharacter> characters;
    std::vector<TargetElement> elements;
};

// The text as fist::KeyedSymbols reads it, each character spelt out in
// elements.
Target ReadTarget(std::string_view text);

// The space's ideal length in units.
double IdealUnits(Gap gap);

} // namespace practice
