// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fist {

// Words an operator is likely to send: the commonest English words, the
// usual radio abbreviations, Q codes and procedure signs. A receiver who
// knows the language hears "GM ES" where the timing alone says "GMES".
class Lexicon {
public:
    struct Word {
        std::vector<std::string> characters; // "T", "N", "X"
        std::vector<int> characterLengths;   // marks in each character
        std::uint64_t dahBits = 0;           // bit i set: mark i is a dah
        double logPrior = 0;                 // the sum of its characters' priors
    };

    // Longest word kept, in marks.
    static constexpr int kMostMarks = 64;

    static const Lexicon& Instance();

    // The words keyed with exactly this many marks.
    const std::vector<Word>& WithMarks(int marks) const;

private:
    Lexicon();
    std::vector<std::vector<Word>> byMarks_;
};

} // namespace fist
