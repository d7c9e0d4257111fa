// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Lexicon.h"

#include "fist/CharacterPrior.h"
#include "fist/LexiconWords.h"
#include "fist/Morse.h"

#include <sstream>
#include <unordered_set>

namespace fist {

namespace {

// A word also ends a question, a clause or a sentence.
constexpr const char* kEndings[] = {"", "?", ",", "."};

} // namespace

// One list for each mark count from 0 to kMostMarks; every stem is tried bare and with each
// ending.
Lexicon::Lexicon() : byMarks_(kMostMarks + 1) {
    std::unordered_set<std::string> seen;
    for (const char* list : {kCommonEnglishWords, kOperatorShorthand}) {
        std::istringstream words(list);
        std::string stem;
        while (words >> stem) {
            for (const char* ending : kEndings) {
                const std::string text = stem + ending;
                // A text met before, from the other list or as another stem plus ending, is kept
                // once.
                if (!seen.insert(text).second)
                    continue;
                Word word;
                int marks = 0;
                bool keyable = true;
                for (const std::string& symbol : KeyedSymbols(text)) {
                    const std::string_view pattern = PatternOf(symbol);
                    // A symbol with no pattern, or a word longer than kMostMarks, drops the whole
                    // word; the limit keeps every mark within the 64 bits of dahBits.
                    if (pattern.empty() || marks + static_cast<int>(pattern.size()) > kMostMarks) {
                        keyable = false;
                        break;
                    }
                    for (char element : pattern) {
                        // Bits count marks across the whole word: "TN", keyed "-" and "-.", sets
                        // bits 0 and 1.
                        if (element == '-')
                            word.dahBits |= std::uint64_t{1} << marks;
                        ++marks;
                    }
                    word.characters.push_back(symbol);
                    word.characterLengths.push_back(static_cast<int>(pattern.size()));
                    word.logPrior += CharacterLogPrior(symbol);
                }
                // A word without marks is never stored.
                if (keyable && marks > 0)
                    byMarks_[static_cast<std::size_t>(marks)].push_back(std::move(word));
            }
        }
    }
}

const Lexicon& Lexicon::Instance() {
    // Built once, on the first call, even when several threads call at once, as C++ guarantees for
    // a local static.
    static const Lexicon lexicon;
    return lexicon;
}

const std::vector<Lexicon::Word>& Lexicon::WithMarks(int marks) const {
    static const std::vector<Word> none;
    // A count outside 0 to kMostMarks gets the empty list instead of an index out of range.
    return marks >= 0 && marks <= kMostMarks ? byMarks_[static_cast<std::size_t>(marks)] : none;
}

} // namespace fist
