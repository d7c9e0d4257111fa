// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>
#include <string_view>

namespace fist {

// How an ideal hand keys a text.
struct SynthesisOptions {
    double wpm = 20;          // character speed (timing::UnitMs)
    double farnsworthWpm = 0; // overall speed with stretched gaps; 0 or >= wpm: none
    double dahDitRatio = 3;   // dah length over dit length
    double weightPct = 50;    // 100 * dit / (dit + element space)
};

// The keying log of a text as an ideal hand keys it: lines "time<TAB>state"
// from 0, each ended by a line break; empty when the text holds nothing to
// key. A text lasting past keylog::kLatestLogTimeMs does not fit in a log:
// ask SynthesizedLengthMs first.
std::string SynthesizeLog(std::string_view text, const SynthesisOptions& options = {});

// When that keying ends (its last key-up, in ms, unrounded), found without
// writing the log; 0 when the text holds nothing to key.
double SynthesizedLengthMs(std::string_view text, const SynthesisOptions& options = {});

} // namespace fist
