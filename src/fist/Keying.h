// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Classes.h"

#include <cstdint>

namespace fist {

// A mark as the decoder sees it: where it lies, its length on a log scale,
// and the sender's dit and dah:dit ratio as tracked there.
struct Mark {
    std::int64_t startMs;
    std::int64_t lengthMs;
    double x;        // log length
    double unit;     // tracked log dit length here
    double ratio;    // tracked log dah:dit ratio here
    bool breakAfter; // the segment ends after this mark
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
    LogClass dit, dah;
    LogClass element, character, word;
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
