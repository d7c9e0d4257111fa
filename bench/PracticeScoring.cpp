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
// A hand unsteady enough keys some marks and spaces past the boundary with
// the next kind by itself: a dah as short as a dit, a word gap no longer
// than a character gap. Any receiver reads those wrong, so an error named at
// one is a real one, not a false one (for the diff as for the scorer); the
// figures say how many there were and how many each named.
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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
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
    // Run together with a gap a receiver may read either way: measured on
    // its own, outside the totals (see kRunTogetherInDoubtLongest).
    RunTogetherInDoubt,
};
constexpr int kSlips = 9;
const char* const kSlipNames[kSlips] = {"run together",  "split",         "wrong kind",
                                        "elem. dropped", "elem. added",   "char missed",
                                        "word missed",   "word repeated", "r.t. in doubt"};

bool CountsInTotals(Slip slip) {
    return slip != Slip::RunTogetherInDoubt;
}

// A listener tells two lengths apart from about a tenth's difference on: a
// mark or space is read as the other kind only once it lies that much past
// the middle between the hand's own two kinds (on a log scale, as the ear
// compares lengths). Nearer the middle it is read either way.
const double kListenersDoubt = 1.1;

// Whether a length is read as the other kind of two, whose lengths this hand
// keys as own and other.
bool ReadAsOther(double ms, double own, double other) {
    const double middle = std::sqrt(own * other);
    return own < other ? ms > middle * kListenersDoubt : ms < middle / kListenersDoubt;
}

// Gaps a learner keys too short or too long, in units as a hand of even
// weighting keys them (weighting shifts them as it shifts every space): two
// characters run together have a gap read as an element space, short of
// 1.57 units (the middle of an element space's 1 and a character gap's 3 is
// 1.73); a character is split by one read as a character gap, past 1.9 and
// short of 4.17 (the middle of 3 and a word gap's 7 is 4.58).
constexpr double kRunTogetherShortest = 0.8, kRunTogetherLongest = 1.55;
// Gaps of 1.55 to 1.8 units are what a learner is often told is running
// characters together, yet they lie within a receiver's doubt of the
// middle: whether a coach should name them is a matter of taste, so the
// share named is shown on its own and left out of recall and precision.
constexpr double kRunTogetherInDoubtLongest = 1.8;
constexpr double kSplitShortest = 2.5, kSplitLongest = 4.0;

// Where an error for a slip may sit (the target characters lo to hi) and
// which kinds of error name it.
struct Place {
    int lo = 0, hi = 0;
    std::vector<Fault> kinds;
};

// One slip put into a keying.
struct Injection {
    Slip slip;
    Place place;
};

struct Keying {
    std::vector<std::string> patterns; // for testing_support::KeyPatterns
    std::vector<int> owners;           // the target character of each, -1 for a word space
    testing_support::Hand::SetSpace setSpace;
    Injection injection;
};

// The text as characters and words, the scorer's own reading of it.
struct Text {
    std::string written;
    practice::Target target;
    std::vector<std::pair<int, int>> words; // first and last character
    std::vector<int> wordOf;                // of each character
};

Text ReadText(const std::string& text) {
    Text result;
    result.written = text;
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

// The target character each entry of Patterns keys, -1 for a word space.
std::vector<int> Owners(const Text& text) {
    std::vector<int> owners;
    for (std::size_t c = 0; c < text.target.characters.size(); ++c) {
        if (c > 0 && text.target.characters[c].startsWord)
            owners.push_back(-1);
        owners.push_back(static_cast<int>(c));
    }
    return owners;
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
    std::vector<int> owners = Owners(text);
    // Each character's entry in it: after the word spaces before it.
    std::vector<std::size_t> entryOf;
    for (int c = 0; c < count; ++c)
        entryOf.push_back(static_cast<std::size_t>(c + text.wordOf[static_cast<std::size_t>(c)]));
    const auto at = [&](int lo, int hi, std::vector<Fault> kinds) {
        keying.injection.place = {lo, hi, std::move(kinds)};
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
    case Slip::RunTogetherInDoubt: {
        const int c = pick(
            [&](int k) { return k > 0 && !characters[static_cast<std::size_t>(k)].startsWord; });
        keying.setSpace = {marksBefore(c),
                           random.Uniform(kRunTogetherLongest, kRunTogetherInDoubtLongest)};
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
        // Within a word of two or more: a word of one is a word missed. Not
        // where it or its run of equal characters begins or ends the text:
        // left out there, it is the keying starting late or stopping early,
        // which no one can tell apart.
        int c = pick([&](int k) {
            const auto [lo, hi] = characterRun(k);
            return wordLength(k) >= 2 && lo > 0 && hi < count - 1;
        });
        if (c < 0) // a text too short to have one inside
            c = pick([&](int k) { return wordLength(k) >= 2; });
        // Its entry goes, so that one character gap is left where it was.
        const auto entry = static_cast<std::ptrdiff_t>(entryOf[static_cast<std::size_t>(c)]);
        patterns.erase(patterns.begin() + entry);
        owners.erase(owners.begin() + entry);
        const auto [lo, hi] = characterRun(c);
        at(lo, hi, {Fault::Missed});
        break;
    }
    case Slip::MissedWord: {
        // Not where it or its run of equal words begins or ends the text,
        // for the same reason.
        std::vector<int> inside;
        for (int w = 0; w < static_cast<int>(text.words.size()); ++w)
            if (const auto [lo, hi] = wordRun(w); lo > 0 && hi < count - 1)
                inside.push_back(w);
        const int w = inside.empty() ? random.Integer(0, static_cast<int>(text.words.size()) - 1)
                                     : random.Pick(inside);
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
        owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(from),
                     owners.begin() + static_cast<std::ptrdiff_t>(to));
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
        std::vector<int> againOwners(owners.begin() + static_cast<std::ptrdiff_t>(from),
                                     owners.begin() + static_cast<std::ptrdiff_t>(to));
        againOwners.push_back(-1);
        owners.insert(owners.begin() + static_cast<std::ptrdiff_t>(from), againOwners.begin(),
                      againOwners.end());
        // Keying of its own is put after the character before it.
        const auto [lo, hi] = wordRun(w);
        at(lo - 1, std::min(count - 1, hi + 1), {Fault::KeyedTwice, Fault::ExtraKeying});
        break;
    }
    }
    keying.patterns = std::move(patterns);
    keying.owners = std::move(owners);
    return keying;
}

// The target character each mark of a keying keys.
std::vector<int> MarkOwners(const std::vector<std::string>& patterns,
                            const std::vector<int>& owners) {
    std::vector<int> markOwners;
    for (std::size_t e = 0; e < patterns.size(); ++e)
        if (patterns[e] != " ")
            markOwners.insert(markOwners.end(), patterns[e].size(), owners[e]);
    return markOwners;
}

// The marks and spaces the hand itself keyed past a boundary, where no slip
// was put: where an error names each, as for a slip of its kind put there.
std::vector<Place> SlipsOfTheHand(const testing_support::KeyedLog& keyed,
                                  const std::vector<int>& markOwners) {
    using testing_support::SpaceKind;
    std::vector<Place> slips;
    for (std::size_t k = 0; k < keyed.elements.size() && k < markOwners.size(); ++k) {
        const testing_support::KeyedElement& e = keyed.elements[k];
        const int c = markOwners[k];
        const double own = e.dah ? e.dahMs : e.ditMs, other = e.dah ? e.ditMs : e.dahMs;
        if (ReadAsOther(e.ms, own, other))
            slips.push_back({c, c, {Fault::WrongElement}});
        if (e.spaceSet)
            continue;
        const double space = e.spaceMs;
        switch (e.spaceBefore) {
        case SpaceKind::None:
            break;
        case SpaceKind::Element:
            if (ReadAsOther(space, e.elementSpaceMs, e.characterSpaceMs))
                slips.push_back({c - 1, c + 1, {Fault::Split}});
            break;
        case SpaceKind::Character:
            if (ReadAsOther(space, e.characterSpaceMs, e.elementSpaceMs))
                slips.push_back({c - 1, c, {Fault::RunTogether}});
            else if (ReadAsOther(space, e.characterSpaceMs, e.wordSpaceMs))
                slips.push_back({c - 1, c, {Fault::WordBroken}});
            break;
        case SpaceKind::Word:
            if (ReadAsOther(space, e.wordSpaceMs, e.characterSpaceMs))
                slips.push_back({c - 1, c, {Fault::WordsRunTogether, Fault::RunTogether}});
            break;
        }
    }
    return slips;
}

// Whether the slip put in is one by the definition above: its space read as
// the other kind by any receiver.
bool SlipIsClear(const testing_support::KeyedLog& keyed, Slip slip) {
    for (const testing_support::KeyedElement& e : keyed.elements) {
        if (!e.spaceSet)
            continue;
        if (slip == Slip::RunTogether)
            return ReadAsOther(e.spaceMs, e.characterSpaceMs, e.elementSpaceMs);
        return ReadAsOther(e.spaceMs, e.elementSpaceMs, e.characterSpaceMs) &&
               !ReadAsOther(e.spaceMs, e.characterSpaceMs, e.wordSpaceMs);
    }
    return false;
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
    // The hand's own slips on fault-free keyings, those named, and every
    // error there, at one of them or not.
    int ownSlips = 0, ownSlipsNamed = 0, cleanErrorsAll = 0;
};

bool Matches(const Place& place, int index, const Fault* kind) {
    if (index < place.lo || index > place.hi)
        return false;
    return !kind || std::find(place.kinds.begin(), place.kinds.end(), *kind) != place.kinds.end();
}

bool MatchesAny(const std::vector<Place>& places, int index, const Fault* kind) {
    return std::any_of(places.begin(), places.end(),
                       [&](const Place& place) { return Matches(place, index, kind); });
}

// One keying of a text and what is true of it: the slip put in (none for
// slip -1) and the hand's own.
struct TrueKeying {
    std::string log;
    std::optional<Injection> injection;
    std::vector<Place> ownSlips;
    std::string error; // why the keying is not what the bench means to key
};

// Weighting moves this many units from every space to every mark: a dit is
// 2 * weight units long instead of one.
double WeightingShiftUnits(const testing_support::Hand& hand) {
    return 2 * hand.weightPct / 100 - 1;
}

TrueKeying KeyWithTruth(const Text& text, const testing_support::Hand& hand,
                        const testing_support::Hand& keyed, bool ideal, int slip,
                        std::uint64_t seed, std::size_t t) {
    TrueKeying keying;
    testing_support::Random keyingRandom(bench::Mix(seed, t, 1));
    if (slip < 0 && ideal) {
        fist::SynthesisOptions options;
        options.wpm = hand.wpm;
        options.dahDitRatio = hand.dahDitRatio;
        options.weightPct = hand.weightPct;
        keying.log = fist::SynthesizeLog(text.written, options);
        return keying;
    }
    if (slip < 0) {
        const testing_support::KeyedLog byHand =
            testing_support::KeyByHand(text.written, keyed, keyingRandom);
        keying.log = byHand.log;
        // The slips are put into the text as the scorer reads it; keyed as
        // it is, it must be the text's own keying.
        testing_support::Random again(bench::Mix(seed, t, 1));
        if (testing_support::KeyPatterns(Patterns(text), keyed, again).log != keying.log)
            keying.error = "not keyed as its characters";
        keying.ownSlips = SlipsOfTheHand(byHand, MarkOwners(Patterns(text), Owners(text)));
        return keying;
    }
    testing_support::Random slipRandom(bench::Mix(seed, t, 2 + static_cast<std::uint64_t>(slip)));
    const Keying slipped = Inject(text, static_cast<Slip>(slip), slipRandom);
    testing_support::Hand slipping = keyed;
    slipping.setSpace = slipped.setSpace;
    slipping.setSpace.units -= WeightingShiftUnits(keyed);
    const testing_support::KeyedLog byHand =
        testing_support::KeyPatterns(slipped.patterns, slipping, keyingRandom);
    keying.log = byHand.log;
    keying.injection = slipped.injection;
    keying.ownSlips = SlipsOfTheHand(byHand, MarkOwners(slipped.patterns, slipped.owners));
    const auto kind = static_cast<Slip>(slip);
    if ((kind == Slip::RunTogether || kind == Slip::Split) && !SlipIsClear(byHand, kind))
        keying.error = std::string("a ") + kSlipNames[slip] + " slip any receiver may read right";
    return keying;
}

// An error as a way of finding them names it: at a character of the text,
// of a kind or (the diff's) none.
struct Named {
    int index;
    std::optional<Fault> kind;
};

void Count(const TrueKeying& keying, int characters, const std::vector<Named>& errors,
           Tally& tally) {
    const auto kindOf = [](const Named& error) {
        return error.kind ? &*error.kind : nullptr;
    };
    if (!keying.injection) {
        tally.cleanCharacters += characters;
        tally.cleanErrorsAll += static_cast<int>(errors.size());
        for (const Named& error : errors)
            tally.cleanErrors += !MatchesAny(keying.ownSlips, error.index, kindOf(error));
        tally.ownSlips += static_cast<int>(keying.ownSlips.size());
        for (const Place& place : keying.ownSlips)
            tally.ownSlipsNamed += std::any_of(errors.begin(), errors.end(), [&](const Named& e) {
                return Matches(place, e.index, kindOf(e));
            });
        return;
    }
    const Injection& injection = *keying.injection;
    if (!CountsInTotals(injection.slip)) {
        ++tally.slipsOf[static_cast<std::size_t>(injection.slip)];
        tally.foundOf[static_cast<std::size_t>(injection.slip)] +=
            std::any_of(errors.begin(), errors.end(), [&](const Named& error) {
                return Matches(injection.place, error.index, kindOf(error));
            });
        return;
    }
    bool found = false;
    for (const Named& error : errors) {
        const bool slip = Matches(injection.place, error.index, kindOf(error));
        found = found || slip;
        tally.matching += slip || MatchesAny(keying.ownSlips, error.index, kindOf(error));
    }
    tally.reported += static_cast<int>(errors.size());
    ++tally.slips;
    ++tally.slipsOf[static_cast<std::size_t>(injection.slip)];
    tally.found += found;
    tally.foundOf[static_cast<std::size_t>(injection.slip)] += found;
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
                    const TrueKeying keying =
                        KeyWithTruth(read[t], hand, keyed, condition.ideal, slip, set->seeds[s], t);
                    if (!keying.error.empty()) {
                        std::fprintf(stderr, "%s: %s:\n%s\n", set->file, keying.error.c_str(),
                                     text.c_str());
                        return 1;
                    }
                    ++keyings;
                    const keylog::TextLog textLog(keying.log);
                    const practice::Score score = practice::ScoreKeying(textLog, text);
                    std::vector<Named> scorer, diff;
                    for (const practice::ScoringError& error : score.errors)
                        scorer.push_back({error.index, error.kind});
                    for (const int index :
                         DiffErrors(sent, bench::Symbols(fist::Analyze(textLog).text)))
                        diff.push_back({index, std::nullopt});
                    const auto characters = static_cast<int>(read[t].target.characters.size());
                    Count(keying, characters, scorer, tallies[c][kScorer]);
                    Count(keying, characters, diff, tallies[c][kDiff]);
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
    std::printf("slips: two characters of a word run together (gap %.2f-%.2f units), a character "
                "split (gap %.2f-%.2f units), as an even hand\nkeys them (weighting shifts them as "
                "every space); an element of the wrong kind, dropped or added, a character missed "
                "or a word\nmissed (neither the text's first nor last), a word repeated; one per "
                "keying; and, outside the totals, two characters run together\nwith a gap "
                "within a receiver's doubt (%.2f-%.2f units)\n",
                kRunTogetherShortest, kRunTogetherLongest, kSplitShortest, kSplitLongest,
                kRunTogetherLongest, kRunTogetherInDoubtLongest);
    std::printf("recall: slips with an error at their character (or its neighbour for a gap) "
                "of their kind; precision: errors reported\nthat are a slip (put in, or the "
                "hand's own); false/100: errors per 100 characters keyed fault-free, but those at "
                "the\nhand's own slips. diff: fist::Analyze, then Levenshtein against the text, "
                "each edit an error at its character, its kind ignored\n\n");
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
    std::printf(
        "\nThe hand's own slips on fault-free keying: marks and spaces keyed more than %.0f "
        "%% past the middle between the hand's own\nlengths of two kinds; per 100 "
        "characters, the share each way names, and every error per 100 characters there, "
        "at one\nof them or not:\n\n",
        100 * (kListenersDoubt - 1));
    std::printf("%-18s | %10s | %13s | %12s | %13s | %11s\n", "condition", "own/100",
                "scorer named", "diff named", "scorer all/100", "diff all/100");
    std::printf("-------------------+------------+---------------+--------------+---------------"
                "-+------------\n");
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        const Tally& ours = tallies[c][kScorer];
        const Tally& diff = tallies[c][kDiff];
        std::printf("%-18s | %10.2f | %11.1f %% | %10.1f %% | %14.2f | %11.2f\n",
                    kConditions[c].label, Percent(ours.ownSlips, ours.cleanCharacters),
                    Percent(ours.ownSlipsNamed, ours.ownSlips),
                    Percent(diff.ownSlipsNamed, diff.ownSlips),
                    Percent(ours.cleanErrorsAll, ours.cleanCharacters),
                    Percent(diff.cleanErrorsAll, diff.cleanCharacters));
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
    // Where neither reports a false error, neither can report fewer: none
    // beside none meets the goal.
    std::string fewer, none, equal, more;
    for (std::size_t c = 0; c < std::size(kConditions); ++c) {
        const int ours = tallies[c][kScorer].cleanErrors, diff = tallies[c][kDiff].cleanErrors;
        std::string& list = ours < diff              ? fewer
                            : ours == 0 && diff == 0 ? none
                            : ours == diff           ? equal
                                                     : more;
        list += (list.empty() ? "" : ", ") + std::string(kConditions[c].label);
    }
    std::printf("  fewer false errors than the diff in every condition: %s\n",
                met(equal.empty() && more.empty()));
    const auto shown = [](const std::string& list) {
        return list.empty() ? "-" : list.c_str();
    };
    std::printf("    fewer in: %s\n    none either way in: %s\n    as many in: %s\n    more in: "
                "%s\n",
                shown(fewer), shown(none), shown(equal), shown(more));

    std::printf("\n%d keyings scored and decoded in %.1f s (processor %.1f s)\n", keyings, wall,
                cpu);
    return 0;
}
