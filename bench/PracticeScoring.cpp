// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// How well the practice scorer finds a learner's slips. Each text of a
// corpus set is keyed by the decoder bench's hands with one slip of the hand
// put in at a seeded place (two characters run together, a character split,
// an element of the wrong kind, one left out or one too many, a character or
// a word missed, a word keyed twice), and fault-free; the scorer scores each
// keying against the text. Beside it, the way a user would do the same job
// without it: decode the keying, diff the reading against the text, and call
// each difference an error at its character.
//
// Prints, per condition, the share of slips found (an error at the slip's
// character, or its neighbour for a gap, of the slip's kind; the diff's has
// no kind), the share of errors reported that are a slip put in, and the
// errors reported per 100 characters of fault-free keying; then the share
// found of each kind of slip.
//
// Usage: bench_practice_scoring [tuning|report]
// Farnsworth spacing is left out: the hands are the decoder bench's, keyed
// at their character speed throughout.
#include "ErrorRate.h"
#include "Figures.h"
#include "HandCorpus.h"
#include "support/HandModel.h"

#include "fist/Analysis.h"
#include "fist/Morse.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"
#include "practice/Scorer.h"
#include "practice/TargetText.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using practice::Fault;

struct Condition {
    const char* label;
    double jitter;
    bool drift;
    bool ideal; // fist::SynthesizeLog (faults: the hand with no jitter, drift or bounce)
};

const Condition kConditions[] = {
    {"ideal keying", 0, false, true},         {"jitter  0%", 0, false, false},
    {"jitter  0%, drift", 0, true, false},    {"jitter 10%", 0.10, false, false},
    {"jitter 10%, drift", 0.10, true, false}, {"jitter 20%", 0.20, false, false},
    {"jitter 20%, drift", 0.20, true, false},
};

enum class Slip {
    RunTogether,
    Split,
    WrongElement,
    DroppedElement,
    AddedElement,
    MissedCharacter,
    MissedWord,
    RepeatedWord,
};
constexpr int kSlips = 8;
const char* const kSlipNames[kSlips] = {"run together",  "split",        "wrong kind",
                                        "elem. dropped", "elem. added",  "char missed",
                                        "word missed",   "word repeated"};

// Gaps a learner keys too short or too long, in units: two characters run
// together have a gap nearer an element space (1) than a character space
// (3); a character is split by one nearer a character space.
constexpr double kRunTogetherShortest = 0.8, kRunTogetherLongest = 1.8;
constexpr double kSplitShortest = 2.5, kSplitLongest = 4.0;

// One slip put into a keying: where an error for it may sit (the target
// characters lo to hi) and which kinds of error name it.
struct Injection {
    Slip slip;
    int lo = 0, hi = 0;
    std::vector<Fault> kinds;
};

struct Keying {
    std::vector<std::string> patterns; // for testing_support::KeyPatterns
    testing_support::Hand::SetSpace setSpace;
    Injection injection;
};

// The text as characters and words, the scorer's own reading of it.
struct Text {
    practice::Target target;
    std::vector<std::pair<int, int>> words; // first and last character
    std::vector<int> wordOf;                // of each character
};

Text ReadText(const std::string& text) {
    Text result;
    result.target = practice::ReadTarget(text);
    for (std::size_t c = 0; c < result.target.characters.size(); ++c) {
        const int index = static_cast<int>(c);
        if (c == 0 || result.target.characters[c].startsWord)
            result.words.emplace_back(index, index);
        result.words.back().second = index;
        result.wordOf.push_back(static_cast<int>(result.words.size()) - 1);
    }
    return result;
}

std::vector<std::string> Patterns(const Text& text) {
    std::vector<std::string> patterns;
    for (std::size_t c = 0; c < text.target.characters.size(); ++c) {
        if (c > 0 && text.target.characters[c].startsWord)
            patterns.emplace_back(" ");
        patterns.push_back(text.target.characters[c].pattern);
    }
    return patterns;
}

std::string WordText(const Text& text, int w) {
    std::string word;
    for (int c = text.words[static_cast<std::size_t>(w)].first;
         c <= text.words[static_cast<std::size_t>(w)].second; ++c)
        word += text.target.characters[static_cast<std::size_t>(c)].text + " ";
    return word;
}

// A slip of the hand at a seeded place. Where the same character or word
// stands more than once in a row, the slip is any one of them: the scorer
// and the diff may each name another of the run, and both are right.
Keying Inject(const Text& text, Slip slip, testing_support::Random& random) {
    const auto& characters = text.target.characters;
    const int count = static_cast<int>(characters.size());
    const auto length = [&](int c) {
        return static_cast<int>(characters[static_cast<std::size_t>(c)].pattern.size());
    };
    const auto wordLength = [&](int c) {
        const auto [first, last] =
            text.words[static_cast<std::size_t>(text.wordOf[static_cast<std::size_t>(c)])];
        return last - first + 1;
    };
    // A character drawn from those that can take the slip.
    const auto pick = [&](auto fits) {
        std::vector<int> candidates;
        for (int c = 0; c < count; ++c)
            if (fits(c))
                candidates.push_back(c);
        return candidates.empty() ? -1 : random.Pick(candidates);
    };
    const auto marksBefore = [&](int c) {
        int marks = 0;
        for (int k = 0; k < c; ++k)
            marks += length(k);
        return marks;
    };
    // The run of equal characters (or words) around one, as characters.
    const auto characterRun = [&](int c) {
        int lo = c, hi = c;
        while (lo > 0 && !characters[static_cast<std::size_t>(lo)].startsWord &&
               characters[static_cast<std::size_t>(lo - 1)].text ==
                   characters[static_cast<std::size_t>(c)].text)
            --lo;
        while (hi + 1 < count && !characters[static_cast<std::size_t>(hi + 1)].startsWord &&
               characters[static_cast<std::size_t>(hi + 1)].text ==
                   characters[static_cast<std::size_t>(c)].text)
            ++hi;
        return std::pair{lo, hi};
    };
    const auto wordRun = [&](int w) {
        int lo = w, hi = w;
        const int words = static_cast<int>(text.words.size());
        while (lo > 0 && WordText(text, lo - 1) == WordText(text, w))
            --lo;
        while (hi + 1 < words && WordText(text, hi + 1) == WordText(text, w))
            ++hi;
        return std::pair{text.words[static_cast<std::size_t>(lo)].first,
                         text.words[static_cast<std::size_t>(hi)].second};
    };

    Keying keying;
    keying.injection.slip = slip;
    std::vector<std::string> patterns = Patterns(text);
    // Each character's entry in it: after the word spaces before it.
    std::vector<std::size_t> entryOf;
    for (int c = 0; c < count; ++c)
        entryOf.push_back(static_cast<std::size_t>(c + text.wordOf[static_cast<std::size_t>(c)]));
    Injection& injection = keying.injection;
    const auto at = [&](int lo, int hi, std::vector<Fault> kinds) {
        injection.lo = lo;
        injection.hi = hi;
        injection.kinds = std::move(kinds);
    };
    switch (slip) {
    case Slip::RunTogether: {
        const int c = pick(
            [&](int k) { return k > 0 && !characters[static_cast<std::size_t>(k)].startsWord; });
        keying.setSpace = {marksBefore(c),
                           random.Uniform(kRunTogetherShortest, kRunTogetherLongest)};
        at(c - 1, c, {Fault::RunTogether});
        break;
    }
    case Slip::Split: {
        const int c = pick([&](int k) { return length(k) >= 2; });
        const int inside = random.Integer(1, length(c) - 1);
        keying.setSpace = {marksBefore(c) + inside, random.Uniform(kSplitShortest, kSplitLongest)};
        at(std::max(0, c - 1), std::min(count - 1, c + 1), {Fault::Split});
        break;
    }
    case Slip::WrongElement: {
        const int c = pick([](int) { return true; });
        std::string& pattern = patterns[entryOf[static_cast<std::size_t>(c)]];
        char& element = pattern[static_cast<std::size_t>(random.Integer(0, length(c) - 1))];
        element = element == '.' ? '-' : '.';
        at(c, c, {Fault::WrongElement});
        break;
    }
    case Slip::DroppedElement: {
        const int c = pick([&](int k) { return length(k) >= 2; });
        std::string& pattern = patterns[entryOf[static_cast<std::size_t>(c)]];
        pattern.erase(static_cast<std::size_t>(random.Integer(0, length(c) - 1)), 1);
        at(c, c, {Fault::MissingElement});
        break;
    }
    case Slip::AddedElement: {
        const int c = pick([](int) { return true; });
        std::string& pattern = patterns[entryOf[static_cast<std::size_t>(c)]];
        const auto where = static_cast<std::size_t>(random.Integer(0, length(c)));
        pattern.insert(where, 1, random.Chance(0.5) ? '-' : '.');
        at(c, c, {Fault::ExtraElement});
        break;
    }
    case Slip::MissedCharacter: {
        // Within a word of two or more: a word of one is a word missed.
        const int c = pick([&](int k) { return wordLength(k) >= 2; });
        // Its entry goes, so that one character gap is left where it was.
        patterns.erase(patterns.begin() +
                       static_cast<std::ptrdiff_t>(entryOf[static_cast<std::size_t>(c)]));
        const auto [lo, hi] = characterRun(c);
        at(lo, hi, {Fault::Missed});
        break;
    }
    case Slip::MissedWord: {
        const int w = random.Integer(0, static_cast<int>(text.words.size()) - 1);
        const auto [first, last] = text.words[static_cast<std::size_t>(w)];
        // Its characters and one space beside it go.
        std::size_t from = entryOf[static_cast<std::size_t>(first)];
        std::size_t to = entryOf[static_cast<std::size_t>(last)] + 1;
        if (to < patterns.size())
            ++to;
        else if (from > 0)
            --from;
        patterns.erase(patterns.begin() + static_cast<std::ptrdiff_t>(from),
                       patterns.begin() + static_cast<std::ptrdiff_t>(to));
        const auto [lo, hi] = wordRun(w);
        at(lo, hi, {Fault::Missed});
        break;
    }
    case Slip::RepeatedWord: {
        const int w = random.Integer(0, static_cast<int>(text.words.size()) - 1);
        const auto [first, last] = text.words[static_cast<std::size_t>(w)];
        const std::size_t from = entryOf[static_cast<std::size_t>(first)];
        const std::size_t to = entryOf[static_cast<std::size_t>(last)] + 1;
        std::vector<std::string> again(patterns.begin() + static_cast<std::ptrdiff_t>(from),
                                       patterns.begin() + static_cast<std::ptrdiff_t>(to));
        again.emplace_back(" ");
        patterns.insert(patterns.begin() + static_cast<std::ptrdiff_t>(from), again.begin(),
                        again.end());
        // Keying of its own is put after the character before it.
        const auto [lo, hi] = wordRun(w);
        at(lo - 1, std::min(count - 1, hi + 1), {Fault::KeyedTwice, Fault::ExtraKeying});
        break;
    }
    }
    keying.patterns = std::move(patterns);
    return keying;
}

// The errors the naive way finds: the reading diffed against the text
// (Levenshtein over characters, a word space one of them), each edit an
// error at the character of the text it falls on: a space's at the word
// after it, a character read in addition at the one before it.
std::vector<int> DiffErrors(const std::vector<std::string>& sent,
                            const std::vector<std::string>& read) {
    const std::size_t n = sent.size(), m = read.size();
    std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        cost[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        cost[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min({cost[i - 1][j] + 1, cost[i][j - 1] + 1,
                                   cost[i - 1][j - 1] + (sent[i - 1] == read[j - 1] ? 0 : 1)});
    // The character of the text each symbol of it is, or comes before.
    std::vector<int> characterOf(n + 1);
    int characters = 0;
    for (std::size_t i = 0; i < n; ++i) {
        characterOf[i] = characters;
        if (sent[i] != " ")
            ++characters;
    }
    characterOf[n] = characters;
    const auto characterBefore = [&](std::size_t i) { // of the symbols before sent[i]
        return std::max(0, std::min(characters - 1, characterOf[i] - 1));
    };
    std::vector<int> errors;
    std::size_t i = n, j = m;
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 &&
            cost[i][j] == cost[i - 1][j - 1] + (sent[i - 1] == read[j - 1] ? 0 : 1)) {
            if (sent[i - 1] != read[j - 1])
                errors.push_back(std::min(characters - 1, characterOf[i - 1]));
            --i;
            --j;
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            errors.push_back(std::min(characters - 1, characterOf[i - 1]));
            --i;
        } else {
            errors.push_back(characterBefore(i));
            --j;
        }
    }
    return errors;
}

struct Tally {
    int slips = 0, found = 0;
    int reported = 0, matching = 0; // errors on keyings with a slip
    int cleanCharacters = 0, cleanErrors = 0;
    std::array<int, kSlips> slipsOf{}, foundOf{};
};

bool Matches(const Injection& injection, int index, const Fault* kind) {
    if (index < injection.lo || index > injection.hi)
        return false;
    return !kind || std::find(injection.kinds.begin(), injection.kinds.end(), *kind) !=
                        injection.kinds.end();
}

double Percent(double part, double whole) {
    return whole > 0 ? 100 * part / whole : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string_view setName = argc > 1 ? argv[1] : "report";
    bench::LoadedSet loaded;
    if (argc > 2)
        setName = "";
    if (const int status =
            bench::LoadSet(setName, std::string(argv[0]) + " [tuning|report]", loaded))
        return status;
    const bench::CorpusSet* set = loaded.set;
    const std::vector<std::string>& texts = loaded.texts;
    std::vector<Text> read;
    std::size_t charactersPerKeying = 0;
    for (const std::string& text : texts) {
        read.push_back(ReadText(text));
        charactersPerKeying += read.back().target.characters.size();
    }

    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    constexpr int kScorer = 0, kDiff = 1;
    std::vector<std::array<Tally, 2>> tallies(std::size(kConditions));
    int keyings = 0;
    for (std::size_t s = 0; s < set->seeds.size(); ++s) {
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::string& text = texts[t];
            const std::vector<std::string> sent = fist::KeyedSymbols(text);
            testing_support::Random handRandom(bench::Mix(set->seeds[s], t, 0));
            testing_support::Hand hand = bench::DrawHand(handRandom);
            hand.farnsworthWpm = 0;
            for (std::size_t c = 0; c < std::size(kConditions); ++c) {
                const Condition& condition = kConditions[c];
                testing_support::Hand keyed = hand;
                keyed.jitter = condition.jitter;
                if (!condition.drift)
                    keyed.drift = testing_support::Drift::None;
                if (condition.ideal)
                    keyed.bounceChance = 0;
                // Fault-free first (slip -1), then each slip in turn; the
                // same draws of the hand in every one.
                for (int slip = -1; slip < kSlips; ++slip) {
                    testing_support::Random keyingRandom(bench::Mix(set->seeds[s], t, 1));
                    std::string log;
                    Injection injection;
                    if (slip < 0 && condition.ideal) {
                        fist::SynthesisOptions options;
                        options.wpm = hand.wpm;
                        options.dahDitRatio = hand.dahDitRatio;
                        options.weightPct = hand.weightPct;
                        log = fist::SynthesizeLog(text, options);
                    } else if (slip < 0) {
                        log = testing_support::KeyByHand(text, keyed, keyingRandom).log;
                        // The slips are put into the text as the scorer reads
                        // it; keyed as it is, it must be the text's own keying.
                        testing_support::Random again(bench::Mix(set->seeds[s], t, 1));
                        if (testing_support::KeyPatterns(Patterns(read[t]), keyed, again).log !=
                            log) {
                            std::fprintf(stderr, "%s: not keyed as its characters:\n%s\n",
                                         set->file, text.c_str());
                            return 1;
                        }
                    } else {
                        testing_support::Random slipRandom(
                            bench::Mix(set->seeds[s], t, 2 + static_cast<std::uint64_t>(slip)));
                        Keying keying = Inject(read[t], static_cast<Slip>(slip), slipRandom);
                        testing_support::Hand slipping = keyed;
                        slipping.setSpace = keying.setSpace;
                        log = testing_support::KeyPatterns(keying.patterns, slipping, keyingRandom)
                                  .log;
                        injection = std::move(keying.injection);
                    }
                    ++keyings;
                    const keylog::TextLog textLog(log);
                    const practice::Score score = practice::ScoreKeying(textLog, text);
                    const std::vector<int> diffErrors =
                        DiffErrors(sent, bench::Symbols(fist::Analyze(textLog).text));
                    std::array<Tally, 2>& tally = tallies[c];
                    const auto characters = static_cast<int>(read[t].target.characters.size());
                    if (slip < 0) {
                        tally[kScorer].cleanCharacters += characters;
                        tally[kScorer].cleanErrors += static_cast<int>(score.errors.size());
                        tally[kDiff].cleanCharacters += characters;
                        tally[kDiff].cleanErrors += static_cast<int>(diffErrors.size());
                        continue;
                    }
                    bool scorerFound = false, diffFound = false;
                    for (const practice::ScoringError& error : score.errors) {
                        const bool match = Matches(injection, error.index, &error.kind);
                        tally[kScorer].matching += match;
                        scorerFound = scorerFound || match;
                    }
                    for (const int index : diffErrors) {
                        const bool match = Matches(injection, index, nullptr);
                        tally[kDiff].matching += match;
                        diffFound = diffFound || match;
                    }
                    tally[kScorer].reported += static_cast<int>(score.errors.size());
                    tally[kDiff].reported += static_cast<int>(diffErrors.size());
                    for (const auto& [way, found] :
                         {std::pair{kScorer, scorerFound}, std::pair{kDiff, diffFound}}) {
                        Tally& wayTally = tally[static_cast<std::size_t>(way)];
                        ++wayTally.slips;
                        ++wayTally.slipsOf[static_cast<std::size_t>(slip)];
                        wayTally.found += found;
                        wayTally.foundOf[static_cast<std::size_t>(slip)] += found;
                    }
                }
            }
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;

    std::printf("Practice scoring, %s set: %zu texts x %zu seeds, %zu characters per keying; "
                "each keyed fault-free and with each of %d slips\n",
                set->name, texts.size(), set->seeds.size(), charactersPerKeying, kSlips);
    std::printf("hand: 12-30 WPM, weighting 40-60%%, dah:dit 2.5-4, no Farnsworth spacing, a 1-3 "
                "ms bounce on %.0f%% of marks (none in ideal keying);\n",
                100 * bench::kBounceChance);
    std::printf("drift: the unit from 0.77x to 1.3x of nominal (or back, or a slow sine) across "
                "each text\n");
    std::printf("slips: two characters of a word run together (gap %.1f-%.1f units), a character "
                "split (gap %.1f-%.1f units), an element\nof the wrong kind, dropped or added, a "
                "character missed, a word missed, a word repeated; one per keying\n",
                kRunTogetherShortest, kRunTogetherLongest, kSplitShortest, kSplitLongest);
    std::printf("recall: slips with an error at their character (or its neighbour for a gap) "
                "of their kind; precision: errors reported\nthat are a slip; false/100: errors "
                "per 100 characters keyed fault-free. diff: fist::Analyze, then Levenshtein\n"
                "against the text, each edit an error at its character, its kind ignored\n\n");
    std::printf("%-18s | %14s | %14s | %11s | %12s | %12s | %10s\n", "condition", "scorer recall",
                "scorer precis.", "scorer f/100", "diff recall", "diff precis.", "diff f/100");
    std::printf("-------------------+----------------+----------------+-------------+----------"
                "----+--------------+-----------\n");
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        const Tally& ours = tallies[c][kScorer];
        const Tally& diff = tallies[c][kDiff];
        const auto per100 = [](const Tally& tally) {
            return Percent(tally.cleanErrors, tally.cleanCharacters);
        };
        std::printf("%-18s | %12.2f %% | %12.2f %% | %11.2f | %10.2f %% | %10.2f %% | %10.2f\n",
                    kConditions[c].label, Percent(ours.found, ours.slips),
                    Percent(ours.matching, ours.reported), per100(ours),
                    Percent(diff.found, diff.slips), Percent(diff.matching, diff.reported),
                    per100(diff));
    }
    std::printf("\nRecall of each kind of slip, scorer / diff (%d keyings of each per condition):"
                "\n\n%-18s",
                tallies[0][kScorer].slipsOf[0], "condition");
    for (const char* name : kSlipNames)
        std::printf(" | %13s", name);
    std::printf("\n");
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        std::printf("%-18s", kConditions[c].label);
        for (std::size_t k = 0; k < kSlips; ++k) {
            const auto share = [&](int way) {
                const Tally& tally = tallies[c][static_cast<std::size_t>(way)];
                return Percent(tally.foundOf[k], tally.slipsOf[k]);
            };
            std::printf(" | %5.1f / %5.1f", share(kScorer), share(kDiff));
        }
        std::printf("\n");
    }

    // The goals, as measured.
    const auto conditionAt = [](double jitter, bool drift) {
        for (std::size_t c = 0; c < std::size(kConditions); ++c)
            if (!kConditions[c].ideal && kConditions[c].jitter == jitter &&
                kConditions[c].drift == drift)
                return c;
        return std::size_t{0};
    };
    const auto atLeast = [&](std::size_t c, double goal) {
        const Tally& ours = tallies[c][kScorer];
        return Percent(ours.found, ours.slips) >= goal &&
               Percent(ours.matching, ours.reported) >= goal;
    };
    const auto met = [](bool yes) {
        return yes ? "met" : "NOT met";
    };
    std::printf("\nGoals:\n");
    std::printf("  no error on fault-free ideal keying: %s (%d errors)\n",
                met(tallies[0][kScorer].cleanErrors == 0), tallies[0][kScorer].cleanErrors);
    std::printf("  recall and precision >= 98 %% at 10 %% jitter: %s without drift, %s with\n",
                met(atLeast(conditionAt(0.10, false), 98)),
                met(atLeast(conditionAt(0.10, true), 98)));
    std::printf("  recall and precision >= 95 %% at 20 %% jitter: %s without drift, %s with\n",
                met(atLeast(conditionAt(0.20, false), 95)),
                met(atLeast(conditionAt(0.20, true), 95)));
    // Where neither reports a false error, neither can report fewer.
    std::string fewer, equal, more;
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        const int ours = tallies[c][kScorer].cleanErrors, diff = tallies[c][kDiff].cleanErrors;
        std::string& list = ours < diff ? fewer : ours == diff ? equal : more;
        list += (list.empty() ? "" : ", ") + std::string(kConditions[c].label);
    }
    std::printf("  fewer false errors than the diff in every condition: %s\n",
                met(equal.empty() && more.empty()));
    std::printf("    fewer in: %s\n    as many in: %s\n    more in: %s\n",
                fewer.empty() ? "-" : fewer.c_str(), equal.empty() ? "-" : equal.c_str(),
                more.empty() ? "-" : more.c_str());

    std::printf("\n%d keyings scored and decoded in %.1f s (processor %.1f s)\n", keyings, wall,
                cpu);
    return 0;
}
