// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/KeyedReading.h"

#include "fist/Morse.h"

namespace practice {

// A mark joins the pattern before it only when it directly follows that mark in marks, the time
// base did not restart and its space reads as an element space. Otherwise it opens a pattern,
// which starts a word at the first mark, on a restart, on a word gap or after a jump in indices; a
// character gap opens a pattern inside the word.
Reading Read(const std::vector<KeyedMark>& marks, const std::vector<int>& which) {
    Reading reading;
    for (std::size_t k = 0; k < which.size(); ++k) {
        const KeyedMark& mark = marks[static_cast<std::size_t>(which[k])];
        const bool joined =
            k > 0 && which[k] == which[k - 1] + 1 && !mark.restart && mark.gap == Gap::Element;
        if (!joined) {
            reading.patterns.emplace_back();
            reading.startsWord.push_back(k == 0 || mark.restart || mark.gap == Gap::Word ||
                                         which[k] != which[k - 1] + 1);
        }
        reading.patterns.back() += mark.dah ? '-' : '.';
    }
    return reading;
}

// Words are split by startsWord, not by between; an empty reading gives "".
std::string TextOfReading(const Reading& reading, const char* between) {
    std::string text;
    for (std::size_t k = 0; k < reading.patterns.size(); ++k) {
        if (k > 0)
            text += reading.startsWord[k] ? " " : between;
        text += fist::TextOf(reading.patterns[k]);
    }
    return text;
}

std::string PatternsShown(const Reading& reading) {
    std::string text;
    for (std::size_t k = 0; k < reading.patterns.size(); ++k) {
        if (k > 0)
            text += " then ";
        text += Shown(reading.patterns[k]);
    }
    return text;
}

// A dot becomes the middle dot U+00B7, two bytes in UTF-8, and any other element a hyphen.
std::string Shown(std::string_view pattern) {
    std::string shown;
    for (char c : pattern)
        shown += c == '.' ? "\u00b7" : "-";
    return shown;
}

} // namespace practice
