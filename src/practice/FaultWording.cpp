// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/FaultWording.h"

#include <cstdio>

namespace practice {

// Rounds to the tenth through printf's %.1f, so 2.84 becomes "2.8" and 2.86 becomes "2.9".
std::string Units(double units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", units);
    return text;
}

// %.0f rounds to the nearest whole, so 2.6 gives "3".
std::string Whole(double units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", units);
    return text;
}

const char* ElementName(bool dah) {
    return dah ? "dah" : "dit";
}

// Each Gap the switch names has its phrase; any other value falls out of the switch to the empty
// string.
const char* GapName(Gap gap) {
    switch (gap) {
    case Gap::Element:
        return "an element space";
    case Gap::Character:
        return "a character gap";
    case Gap::Word:
        return "a word gap";
    }
    return "";
}

// Counts below six are spelled from kNumbers, zero as "no"; from six on they are figures, and the
// plural s goes on every count but one: Counted(0, "dit", "too many") gives "no dits too many".
std::string Counted(int count, const char* what, const char* how) {
    static const char* const kNumbers[] = {"no", "one", "two", "three", "four", "five"};
    std::string text = count < 6 ? kNumbers[count] : std::to_string(count);
    return text + " " + what + (count == 1 ? "" : "s") + " " + how;
}

} // namespace practice
