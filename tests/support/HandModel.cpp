// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "support/HandModel.h"

#include "fist/Morse.h"
#include "fist/MorseTiming.h"
#include "log/KeyingLog.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace testing_support {

double Random::Normal() {
    // Box-Muller; 1 - Uniform() is never 0, so the logarithm is finite.
    const double radius = std::sqrt(-2 * std::log(1 - Uniform()));
    return radius * std::cos(2 * std::numbers::pi * Uniform());
}

namespace {

constexpr double kFastest = 0.77; // of the nominal unit, at the drift's ends
constexpr double kSlowest = 1.3;

double DriftFactor(const Hand& hand, double progress) {
    switch (hand.drift) {
    case Drift::None:
        return 1;
    case Drift::SlowingDown:
        return kFastest * std::pow(kSlowest / kFastest, progress);
    case Drift::SpeedingUp:
        return kSlowest * std::pow(kFastest / kSlowest, progress);
    case Drift::Wave:
        return std::exp(std::log(kSlowest) *
                        std::sin(2 * std::numbers::pi * progress + hand.wavePhase));
    }
    return 1;
}

// The lengths of the marks and spaces at one unit, in ms.
struct Lengths {
    double unit, dit, dah, elementSpace, charSpace, wordSpace;
};

} // namespace

double NominalSpacingUnitMs(const Hand& hand) {
    return fist::timing::SpacingUnitMs(hand.wpm, hand.farnsworthWpm);
}

KeyedLog KeyByHand(std::string_view text, const Hand& hand, Random& random) {
    std::vector<std::string> patterns = fist::KeyedSymbols(text);
    for (std::string& symbol : patterns) {
        if (symbol != " ")
            symbol = fist::PatternOf(symbol);
    }
    return KeyPatterns(patterns, hand, random);
}

KeyedLog KeyPatterns(const std::vector<std::string>& symbols, const Hand& hand, Random& random) {
    KeyedLog keyed;
    const double nominalUnit = fist::timing::UnitMs(hand.wpm);
    const double weight = hand.weightPct / 100;
    const double spacingUnit = NominalSpacingUnitMs(hand);
    // Every length at a unit this many times the nominal one.
    const auto lengthsAt = [&](double factor) {
        Lengths lengths;
        lengths.unit = nominalUnit * factor;
        // Weighting moves time from every space to every mark.
        lengths.dit = 2 * lengths.unit * weight;
        const double shift = lengths.dit - lengths.unit;
        lengths.dah = lengths.dit * hand.dahDitRatio;
        lengths.elementSpace = lengths.unit - shift;
        lengths.charSpace = fist::timing::kCharacterSpaceUnits * spacingUnit * factor - shift;
        lengths.wordSpace = fist::timing::kWordSpaceUnits * spacingUnit * factor - shift;
        return lengths;
    };

    std::int64_t now = 0;
    const auto line = [&](int state) {
        keyed.log += keylog::FormatLogLine(static_cast<std::int32_t>(now), state);
        keyed.log += '\n';
    };
    // Each length is off by its own relative error, whole milliseconds, and
    // never shorter than the log can hold. A set space draws its error too,
    // unused, so that every length after it is drawn as without it.
    const auto jittered = [&](double ms, bool set = false) {
        const double error = hand.jitter * random.Normal();
        const double scaled = set ? ms : ms * (1 + error);
        return std::max<std::int64_t>(1, std::llround(scaled));
    };
    const auto uneven = [&](int count) {
        return count % 2 ? 1 + hand.unevenness : 1 - hand.unevenness;
    };
    int marks = 0;
    int unevenSpaces = 0;
    // The space before the next mark, as the hand means it.
    const auto space = [&](double ideal, double unit) {
        if (marks == hand.setSpace.beforeMark)
            return hand.setSpace.units * unit;
        return ideal * uneven(unevenSpaces++);
    };
    KeyedElement next; // the space before the next mark, once keyed
    const auto keySpace = [&](SpaceKind kind, const Lengths& lengths) {
        const double ideal = kind == SpaceKind::Element     ? lengths.elementSpace
                             : kind == SpaceKind::Character ? lengths.charSpace
                                                            : lengths.wordSpace;
        next.spaceBefore = kind;
        next.spaceSet = marks == hand.setSpace.beforeMark;
        next.elementSpaceMs = lengths.elementSpace;
        next.characterSpaceMs = lengths.charSpace;
        next.wordSpaceMs = lengths.wordSpace;
        const std::int64_t ms = jittered(space(ideal, lengths.unit), next.spaceSet);
        next.spaceMs = static_cast<double>(ms);
        now += ms;
    };
    double factorSum = 0;
    double ditSum = 0, dahSum = 0; // in nominal lengths: drift divided out
    int dits = 0, dahs = 0;
    bool first = true;
    bool wordGap = false;
    const double last = std::max<double>(1, static_cast<double>(symbols.size()) - 1);
    for (std::size_t index = 0; index < symbols.size(); ++index) {
        if (symbols[index] == " ") {
            wordGap = true;
            continue;
        }
        const double drift = DriftFactor(hand, static_cast<double>(index) / last);
        const auto factorNow = [&] {
            return hand.unitMsAt ? hand.unitMsAt(static_cast<double>(now)) / nominalUnit : drift;
        };
        if (!first)
            keySpace(wordGap ? SpaceKind::Word : SpaceKind::Character, lengthsAt(factorNow()));
        first = false;
        wordGap = false;
        const std::string_view pattern = symbols[index];
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0)
                keySpace(SpaceKind::Element, lengthsAt(factorNow()));
            const double factor = factorNow();
            const Lengths lengths = lengthsAt(factor);
            const bool isDah = pattern[i] == '-';
            const std::int64_t length =
                jittered((isDah ? lengths.dah : lengths.dit) * uneven(marks));
            (isDah ? dahSum : ditSum) += static_cast<double>(length) / factor;
            ++(isDah ? dahs : dits);
            // Drawn for every mark, so that a bounce never moves the draws after it.
            const int bounceDown = random.Integer(1, 3);
            const int bounceUp = random.Integer(1, 3);
            line(1);
            if (random.Chance(hand.bounceChance) && length > bounceDown + bounceUp + 1) {
                // The contacts touch, part and close again: the mark keeps its length.
                now += bounceDown;
                line(0);
                now += bounceUp;
                line(1);
                now += length - bounceDown - bounceUp;
                ++keyed.bounces;
            } else {
                now += length;
            }
            line(0);
            next.dah = isDah;
            next.ms = static_cast<double>(length);
            next.ditMs = lengths.dit;
            next.dahMs = lengths.dah;
            keyed.elements.push_back(next);
            next = {};
            factorSum += factor;
            ++marks;
        }
    }
    const double meanFactor = marks ? factorSum / marks : 1;
    keyed.meanUnitMs = nominalUnit * meanFactor;
    keyed.meanSpacingUnitMs = spacingUnit * meanFactor;
    keyed.keyedDahDitRatio = dits && dahs ? (dahSum / dahs) / (ditSum / dits) : hand.dahDitRatio;
    return keyed;
}

KeyedLog KeyByHand(std::string_view text, const Hand& hand) {
    constexpr std::uint64_t kTestSeed = 1;
    Random random(kTestSeed);
    return KeyByHand(text, hand, random);
}

} // namespace testing_support
