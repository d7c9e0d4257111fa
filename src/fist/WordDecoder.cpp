#include "fist/WordDecoder.h"

#include "fist/CharacterPrior.h"
#include "fist/CodeTrie.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace fist {

namespace {

constexpr int kLongestCode = 9;
// What a character that is no code costs against reading valid characters.
constexpr double kUnknownPenalty = 15;
// How much the character's frequency counts against its timing.
constexpr double kPriorWeight = 1;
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

struct Step {
    int at;
    int node;
    double score;
    std::uint32_t bits;
    int length;
};

} // namespace

void DecodeWord(const std::vector<Mark>& marks, const std::vector<Space>& spaces,
                const Model& model, std::size_t first, std::size_t last,
                std::vector<DecodedCharacter>& out) {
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
            const bool dah = at(dahLp, j) > at(ditLp, j);
            if (dah && j - i < 32)
                bits |= 1u << (j - i);
            score += std::max(at(ditLp, j), at(dahLp, j));
            if (j + 1 == n || at(charLp, j) > at(elementLp, j)) {
                const int length = j - i + 1;
                const int node = length <= kLongestCode ? trie.Find(bits, length) : CodeTrie::kNone;
                if (node == CodeTrie::kNone || trie.At(node).text.empty())
                    offer(j + 1, score - kUnknownPenalty, CodeTrie::kNone, bits, length,
                          unknownPrior);
                break;
            }
            score += at(elementLp, j);
        }
    }

    // Back from the end of the word.
    std::vector<std::size_t> ends;
    for (int end = n; end > 0; end = best[static_cast<std::size_t>(end)].from)
        ends.push_back(static_cast<std::size_t>(end));
    std::reverse(ends.begin(), ends.end());
    bool wordStart = true;
    for (std::size_t end : ends) {
        const Choice& choice = best[end];
        const int from = choice.from;
        const int to = static_cast<int>(end) - 1;
        DecodedCharacter character;
        const bool known = choice.node != CodeTrie::kNone;
        character.text = known ? trie.At(choice.node).text : "*";
        // An unknown run longer than the pattern's bits is read mark by mark.
        std::uint32_t bits = choice.bits;
        character.pattern.clear();
        for (int k = from; k <= to; ++k) {
            const bool dah =
                k - from < 32 ? ((bits >> (k - from)) & 1u) != 0 : at(dahLp, k) > at(ditLp, k);
            character.pattern += dah ? '-' : '.';
        }
        character.startMs = mark(from).startMs;
        character.endMs = mark(to).startMs + mark(to).lengthMs;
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
        out.push_back(std::move(character));
    }
}

} // namespace fist
