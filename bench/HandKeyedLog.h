// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "support/HandModel.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

// The first lines of a log: an even count ends on a key-up.
inline std::string FirstLines(const std::string& log, std::size_t lines) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < lines && end < log.size(); ++n)
        end = log.find('\n', end) + 1;
    return log.substr(0, end);
}

// One session as the library benchmarks keep it: a hand at 20 WPM with
// 10 % jitter and a slow drift keying a contact, cut to so many key changes.
inline std::string HandKeyedSession(std::uint64_t seed, std::size_t changes) {
    testing_support::Hand hand;
    hand.wpm = 20;
    hand.jitter = 0.10;
    hand.drift = testing_support::Drift::Wave;
    std::string text;
    // About six changes a character: room to spare.
    while (text.size() < changes * 2 / 5)
        text += "CQ CQ DE K3TWV K3TWV K UR RST 579 NAME ARI QTH ESPOO HW? <AR> KN ";
    testing_support::Random random(seed);
    return FirstLines(testing_support::KeyByHand(text, hand, random).log, changes);
}

} // namespace bench
