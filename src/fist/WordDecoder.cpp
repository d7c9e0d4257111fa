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

} // namespace

double DecodeWord(const std::vector<Mark>& marks, const std::vector<Space>& spaces,
                  const Model& model, std::size_t first, std::size_t last,
                  std::vector<DecodedCharacter>* out) {
    const CodeTrie& trie = CodeTrie::Instance();
    const int n = static_cast<int>(last - first + 1);
    const auto mark = [&](int k) -> const Mark& {
        return marks[first + static_cast<std::size_t>(k)];
    };
    // spaces[first + k] lies between mark k and mark k + 1 of the word.
    std::vector<double> ditLp(static_cast<std::size_t>(n)), dahLp(static_cast<std::size_t>(n));
    std::vector<double> elementLp(static_cast<std::size_t>(n)), charLp(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        ditLp[i] = model.MarkLp(mark(k), false);
        dahLp[i] = model.MarkLp(mark(k), true);
        if (k + 1 < n) {
            elementLp[i] = model.ElementLp(spaces[first + i].y);
            charLp[i] = model.CharacterLp(spaces[first + i].y);
        }
    }
    const auto at = [](const std::vector<double>& v, int k) {
        return v[static_cast<std::size_t>(k)];
    };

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
            const double total = score + (end < n ? at(charLp, end - 1) : 0) + kPriorWeight * prior;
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
                    step.score + (symbol ? at(dahLp, step.at) : at(ditLp, step.at));
                const std::uint32_t bits =
                    step.bits | (static_cast<std::uint32_t>(symbol) << step.length);
                const int length = step.length + 1;
                const CodeTrie::Node& node = trie.At(child);
                if (!node.text.empty())
                    offer(step.at + 1, score, child, bits, length, node.logPrior);
                if (step.at + 1 < n && length < kLongestCode)
                    stack.push_back(
                        {step.at + 1, child, score + at(elementLp, step.at), bits, length});
            }
        }
        // The marks up to the next clear character gap, read as they come,
        // when that is no character: an unknown character keeps its pattern.
        double score = base;
        std::uint32_t bits = 0;
        for (int j = i; j < n; ++j) {
            const int length = j - i + 1;
            if (at(dahLp, j) > at(ditLp, j))
                bits |= 1u << (length - 1);
            score += std::max(at(ditLp, j), at(dahLp, j));
            if (j + 1 == n || at(charLp, j) > at(elementLp, j) || length == kLongestUnknown) {
                const int node = length <= kLongestCode ? trie.Find(bits, length) : CodeTrie::kNone;
                if (node == CodeTrie::kNone || trie.At(node).text.empty())
                    offer(j + 1, score - kUnknownPenalty, CodeTrie::kNone, bits, length,
                          unknownPrior);
                break;
            }
            score += at(elementLp, j);
        }
    }

    // A word the operator is likely to send, where its timing fits about as
    // well: each character still weighed by its prior, the word favoured as a
    // whole.
    double bestScore = best[static_cast<std::size_t>(n)].score;
    const Lexicon::Word* bestWord = nullptr;
    const std::vector<Lexicon::Word>& candidates = Lexicon::Instance().WithMarks(n);
    // The most the marks from k on can add, whatever they are read as: a
    // word that cannot catch up is dropped early.
    std::vector<double> mostFrom(candidates.empty() ? 0 : static_cast<std::size_t>(n) + 1, 0.0);
    for (int k = static_cast<int>(mostFrom.size()) - 2; k >= 0; --k)
        mostFrom[static_cast<std::size_t>(k)] =
            mostFrom[static_cast<std::size_t>(k) + 1] + std::max(at(ditLp, k), at(dahLp, k)) +
            (k + 1 < n ? std::max(at(elementLp, k), at(charLp, k)) : 0);
    for (const Lexicon::Word& word : candidates) {
        double score = kLexiconBonus + kPriorWeight * word.logPrior;
        int k = 0;
        for (std::size_t c = 0; c < word.characterLengths.size() &&
                                score + mostFrom[static_cast<std::size_t>(k)] > bestScore;
             ++c) {
            const int end = k + word.characterLengths[c];
            for (; k < end; ++k) {
                score += (word.dahBits >> k) & 1u ? at(dahLp, k) : at(ditLp, k);
                if (k + 1 < n)
                    score += k + 1 < end ? at(elementLp, k) : at(charLp, k);
            }
        }
        if (k == n && score > bestScore) {
            bestScore = score;
            bestWord = &word;
        }
    }
    if (!out)
        return bestScore;

    // The reading as characters over the marks, back from the end of the word.
    std::vector<Reading> reading;
    for (int end = n; end > 0; end = best[static_cast<std::size_t>(end)].from) {
        const Choice& choice = best[static_cast<std::size_t>(end)];
        const bool known = choice.node != CodeTrie::kNone;
        reading.push_back({choice.from, end - 1,
                           known ? std::string_view(trie.At(choice.node).text) : "*", choice.bits,
                           known});
    }
    std::reverse(reading.begin(), reading.end());
    if (bestWord) {
        reading.clear();
        int from = 0;
        for (std::size_t c = 0; c < bestWord->characters.size(); ++c) {
            const int length = bestWord->characterLengths[c];
            reading.push_back({from, from + length - 1, bestWord->characters[c],
                               static_cast<std::uint32_t>((bestWord->dahBits >> from) &
                                                          ((std::uint64_t{1} << length) - 1)),
                               true});
            from += length;
        }
    }

    bool wordStart = true;
    for (const Reading& read : reading) {
        const int from = read.from;
        const int to = read.to;
        const bool known = read.known;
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
            sure = std::min(sure, dah ? Posterior(at(dahLp, k), at(ditLp, k))
                                      : Posterior(at(ditLp, k), at(dahLp, k)));
            if (k < to) {
                character.spacesMs.push_back(spaces[first + static_cast<std::size_t>(k)].lengthMs);
                sure = std::min(sure, Posterior(at(elementLp, k), at(charLp, k)));
            }
        }
        if (to + 1 < n)
            sure = std::min(sure, Posterior(at(charLp, to), at(elementLp, to)));
        character.confidence = known ? std::max(0.0, 2 * sure - 1) : 0;
        out->push_back(std::move(character));
    }
    return bestScore;
}

} // namespace fist
