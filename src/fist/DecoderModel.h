// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/DurationClusters.h"
#include "fist/MorseTiming.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace fist {

// The decoder weighs lengths on a log scale, where a hand's error is a share
// of what it keys; the standard timing's steps on that scale.
inline const double kLogDahOverDit = std::log(timing::kDahUnits / timing::kDitUnits);
inline const double kLogCharacterOverElementSpace =
    std::log(timing::kCharacterSpaceUnits / timing::kElementSpaceUnits);
inline const double kLogWordOverCharacterSpace =
    std::log(timing::kWordSpaceUnits / timing::kCharacterSpaceUnits);
inline const double kLogWordOverElementSpace =
    std::log(timing::kWordSpaceUnits / timing::kElementSpaceUnits);

// A space of at least this many dits is a gap between characters or words,
// not a space within a character.
inline constexpr double kLeastGapDits = 2;

// A length in ms on the decoder's log scale (a zero length as 1 ms).
inline double LogLength(std::int64_t ms) {
    return std::log(static_cast<double>(std::max<std::int64_t>(ms, 1)));
}

// A mark as the decoder sees it: where it lies, its length on a log scale,
// and the sender's dit and dah:dit ratio as tracked there.
struct Mark {
    std::int64_t startMs;
    std::int64_t lengthMs;
    double x;        // log length
    double unit;     // tracked log dit length here
    double ratio;    // tracked log dah:dit ratio here
    bool breakAfter; // the keying breaks after this mark: its segment ends, or a pause
    int fromLine;    // the log lines of its key-down and key-up
    int toLine;
    int segment;
};

// The space after a mark, against the local dit.
struct Space {
    std::int64_t lengthMs;
    double y; // log of length over the local dit
};

// The classes the word decoder weighs marks and spaces against.
struct Model {
    DurationClass dit, dah;
    DurationClass element, character, word;
    // How often each kind of space occurs in this log (log shares): an
    // unclear space is likelier the kind there is more of.
    double elementShare = 0, characterShare = 0, wordShare = 0;
    double ElementLp(double y) const { return element.LogLikelihood(y) + elementShare; }
    double CharacterLp(double y) const { return character.LogLikelihood(y) + characterShare; }
    double WordLp(double y) const { return word.LogLikelihood(y) + wordShare; }
    double MarkLp(const Mark& mark, bool dah) const {
        const double z = mark.x - mark.unit;
        // A dah is a class ratio times as long as the dit it is measured
        // against, and as much wider.
        return dah ? this->dah.LogLikelihood(z - mark.ratio) - mark.ratio : dit.LogLikelihood(z);
    }
};

} // namespace fist
