// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/WordDecoder.h"

#include "fist/CharacterPrior.h"
#include "fist/CodeTrie.h"
#include "fist/Lexicon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace fist {

namespace {

constexpr int kLongestCode = 9;
// The most marks one unknown character takes: as many as its pattern's bits
// hold. A longer run with no character gap (a held dit paddle, a test
// pattern) is split there, so the search from each mark looks this far and
// no further, and a word costs time in proportion to its marks.
constexpr int kLongestUnknown = 32;
static_assert(kLongestUnknown <= 32, "an unknown character's pattern is kept in 32 bits");
// What a character that is no code costs against reading valid characters.
constexpr double kUnknownPenalty = 15;
// How much the character's frequency counts against its timing.
constexpr double kPriorWeight = 1;
// How much likelier a word in the lexicon is than the same characters sent
// as any other word.
constexpr double kLexiconBonus = 5;
constexpr double kNegativeInfinity = -std::numeric_limits<double>::infinity();

double Posterior(double chosen, double other) {
    return 1 / (1 + std::exp(std::clamp(other - chosen, -50.0, 50.0)));
}

// How well each mark of the word fits a dit and a dah, and each space inside
// it an element space and a character gap (log-likelihoods).
struct WordScores {
    std::vector<double> dit, dah;
    std::vector<double> element, character; // the space after mark k; none after the last
    int Marks() const { return static_cast<int>(dit.size()); }
    static double At(const std::vector<double>& v, int k) { return v[static_cast<std::size_t>(k)]; }
    double Dit(int k) const { return At(dit, k); }
    double Dah(int k) const { return At(dah, k); }
    double Element(int k) const { return At(element, k); }
    double Character(int k) const { return At(character, k); }
    double BestMark(int k) const { return std::max(Dit(k), Dah(k)); }
    bool LooksLikeDah(int k) const { return Dah(k) > Dit(k); }
};

WordScores ScoreWord(const std::vector<Mark>& marks, const std::vector<Space>& spaces,
                     const Model& model, std::size_t first, int n) {
    WordScores scores;
    const auto size = static_cast<std::size_t>(n);
    scores.dit.resize(size);
    scores.dah.resize(size);
    scores.element.resize(size);
    scores.character.resize(size);
    for (std::size_t i = 0; i < size; ++i) {
        const Mark& mark = marks[first + i];
        scores.dit[i] = model.MarkLp(mark, false);
        scores.dah[i] = model.MarkLp(mark, true);
        // spaces[first + i] lies between mark i and mark i + 1 of the word.
        if (i + 1 < size) {
            scores.element[i] = model.ElementLp(spaces[first + i].y);
            scores.character[i] = model.CharacterLp(spaces[first + i].y);
        }
    }
    return scores;
}

// The best reading of the word's marks up to a point: the last character's
// first mark, its node in the trie (kNone: unknown) and pattern.
struct Choice {
    double score = kNegativeInfinity;
    int from = -1;
    int node = CodeTrie::kNone;
    std::uint32_t bits = 0;
    int length = 0;
};

// One character of a reading: its marks (first and last, in the word) and
// pattern (bit i set: its mark i is a dah).
struct Reading {
    int from;
    int to;
    std::string_view text;
    std::uint32_t bits;
    bool known;
};

struct Step {
    int at;
    int node;
    double score;
    std::uint32_t bits;
    int length;
};

// The best reading of the whole word in characters: a dynamic programme
// over where each character ends. From each mark it follows every code of
// the trie the marks may spell, and the marks up to the next clear
// character gap read as they come, which is an unknown character when no
// code has them (it keeps its pattern).
std::vector<Choice> ReadInCharacters(const WordScores& scores) {
    const CodeTrie& trie = CodeTrie::Instance();
    const int n = scores.Marks();
    // An unknown character is as rare as the rarest known one.
    static const double unknownPrior = CharacterLogPrior("*");
    std::vector<Choice> best(static_cast<std::size_t>(n) + 1);
    best[0].score = 0;
    std::vector<Step> stack;
    for (int i = 0; i < n; ++i) {
        const double base = best[static_cast<std::size_t>(i)].score;
        if (base == kNegativeInfinity)
            continue;
        const auto offer = [&](int end, double score, int node, std::uint32_t bits, int length,
                               double prior) {
            const double total =
                score + (end < n ? scores.Character(end - 1) : 0) + kPriorWeight * prior;
            Choice& choice = best[static_cast<std::size_t>(end)];
            if (total > choice.score)
                choice = Choice{total, i, node, bits, length};
        };
        stack.clear();
        stack.push_back({i, CodeTrie::kRoot, base, 0, 0});
        while (!stack.empty()) {
            const Step step = stack.back();
            stack.pop_back();
            for (int symbol = 0; symbol < 2; ++symbol) {
                const int child = trie.At(step.node).next[static_cast<std::size_t>(symbol)];
                if (child == CodeTrie::kNone)
                    continue;
                const double score =
                    step.score + (symbol ? scores.Dah(step.at) : scores.Dit(step.at));
                const std::uint32_t bits =
                    step.bits | (static_cast<std::uint32_t>(symbol) << step.length);
                const int length = step.length + 1;
                const CodeTrie::Node& node = trie.At(child);
                if (!node.text.empty())
                    offer(step.at + 1, score, child, bits, length, node.logPrior);
                if (step.at + 1 < n && length < kLongestCode)
                    stack.push_back(
                        {step.at + 1, child, score + scores.Element(step.at), bits, length});
            }
        }
        double score = base;
        std::uint32_t bits = 0;
        for (int j = i; j < n; ++j) {
            const int length = j - i + 1;
            if (scores.LooksLikeDah(j))
                bits |= 1u << (length - 1);
            score += scores.BestMark(j);
            if (j + 1 == n || scores.Character(j) > scores.Element(j) ||
                length == kLongestUnknown) {
                const int node = length <= kLongestCode ? trie.Find(bits, length) : CodeTrie::kNone;
                if (node == CodeTrie::kNone || trie.At(node).text.empty())
                    offer(j + 1, score - kUnknownPenalty, CodeTrie::kNone, bits, length,
                          unknownPrior);
                break;
            }
            score += scores.Element(j);
        }
    }
    return best;
}

// A word the operator is likely to send that reads better than score, where
// its timing fits about as well: each character still weighed by its
// prior, the word favoured as a whole. Returns it and raises score to its
// own, or returns nothing.
const Lexicon::Word* BestLexiconWord(const WordScores& scores, double& score) {
    const int n = scores.Marks();
    const Lexicon::Word* bestWord = nullptr;
    const std::vector<Lexicon::Word>& candidates = Lexicon::Instance().WithMarks(n);
    if (candidates.empty())
        return nullptr;
    // The most the marks from k on can add, whatever they are read as: a
    // word that cannot catch up is dropped early.
    std::vector<double> mostFrom(static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = n - 1; k >= 0; --k)
        mostFrom[static_cast<std::size_t>(k)] =
            mostFrom[static_cast<std::size_t>(k) + 1] + scores.BestMark(k) +
            (k + 1 < n ? std::max(scores.Element(k), scores.Character(k)) : 0);
    for (const Lexicon::Word& word : candidates) {
        double wordScore = kLexiconBonus + kPriorWeight * word.logPrior;
        int k = 0;
        for (std::size_t c = 0; c < word.characterLengths.size() &&
                                wordScore + mostFrom[static_cast<std::size_t>(k)] > score;
             ++c) {
            const int end = k + word.characterLengths[c];
            for (; k < end; ++k) {
                wordScore += (word.dahBits >> k) & 1u ? scores.Dah(k) : scores.Dit(k);
                if (k + 1 < n)
                    wordScore += k + 1 < end ? scores.Element(k) : scores.Character(k);
            }
        }
        if (k == n && wordScore > score) {
            score = wordScore;
            bestWord = &word;
        }
    }
    return bestWord;
}

// The reading as characters over the marks, back from the end of the word.
std::vector<Reading> ReadingOf(const std::vector<Choice>& best, int n) {
    const CodeTrie& trie = CodeTrie::Instance();
    std::vector<Reading> reading;
    for (int end = n; end > 0; end = best[static_cast<std::size_t>(end)].from) {
        const Choice& choice = best[static_cast<std::size_t>(end)];
        const bool known = choice.node != CodeTrie::kNone;
        reading.push_back({choice.from, end - 1,
                           known ? std::string_view(trie.At(choice.node).text) : "*", choice.bits,
                           known});
    }
    std::reverse(reading.begin(), reading.end());
    return reading;
}

std::vector<Reading> ReadingOf(const Lexicon::Word& word) {
    std::vector<Reading> reading;
    int from = 0;
    for (std::size_t c = 0; c < word.characters.size(); ++c) {
        const int length = word.characterLengths[c];
        reading.push_back({from, from + length - 1, word.characters[c],
                           static_cast<std::uint32_t>((word.dahBits >> from) &
                                                      ((std::uint64_t{1} << length) - 1)),
                           true});
        from += length;
    }
    return reading;
}

// Each character of the reading with its marks, spaces, lines and how sure
// the decoder is of it: the least sure of its elements and spaces.
void AppendCharacters(const std::vector<Reading>& reading, const WordScores& scores,
                      const std::vector<Mark>& marks, const std::vector<Space>& spaces,
                      std::size_t first, std::vector<DecodedCharacter>& out) {
    const int n = scores.Marks();
    const auto mark = [&](int k) -> const Mark& {
        return marks[first + static_cast<std::size_t>(k)];
    };
    bool wordStart = true;
    for (const Reading& read : reading) {
        const int from = read.from;
        const int to = read.to;
        DecodedCharacter character;
        character.text = read.text;
        for (int k = from; k <= to; ++k)
            character.pattern += (read.bits >> (k - from)) & 1u ? '-' : '.';
        character.startMs = mark(from).startMs;
        character.endMs = mark(to).startMs + mark(to).lengthMs;
        character.firstLine = mark(from).fromLine;
        character.lastLine = mark(to).toLine;
        character.segment = mark(from).segment;
        character.startsWord = wordStart;
        wordStart = false;
        double sure = 1;
        for (int k = from; k <= to; ++k) {
            const bool dah = character.pattern[static_cast<std::size_t>(k - from)] == '-';
            character.marksMs.push_back(mark(k).lengthMs);
            sure = std::min(sure, dah ? Posterior(scores.Dah(k), scores.Dit(k))
                                      : Posterior(scores.Dit(k), scores.Dah(k)));
            if (k < to) {
                character.spacesMs.push_back(spaces[first + static_cast<std::size_t>(k)].lengthMs);
                sure = std::min(sure, Posterior(scores.Element(k), scores.Character(k)));
            }
        }
        if (to + 1 < n)
            sure = std::min(sure, Posterior(scores.Character(to), scores.Element(to)));
        character.confidence = read.known ? std::max(0.0, 2 * sure - 1) : 0;
        out.push_back(std::move(character));
    }
}

} // namespace

double DecodeWord(const std::vector<Mark>& marks, const std::vector<Space>& spaces,
                  const Model& model, std::size_t first, std::size_t last,
                  std::vector<DecodedCharacter>* out) {
    const int n = static_cast<int>(last - first + 1);
    const WordScores scores = ScoreWord(marks, spaces, model, first, n);
    const std::vector<Choice> best = ReadInCharacters(scores);
    double score = best[static_cast<std::size_t>(n)].score;
    const Lexicon::Word* word = BestLexiconWord(scores, score);
    if (out)
        AppendCharacters(word ? ReadingOf(*word) : ReadingOf(best, n), scores, marks, spaces, first,
                         *out);
    return score;
}

} // namespace fist
