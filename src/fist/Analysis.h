// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Timeline.h"
#include "log/LogSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fist {

// One decoded character: its text ("A", "<AR>", or "*" with the pattern
// kept), where it lies, its elements and how sure the decoder is.
struct DecodedCharacter {
    std::string text;
    std::string pattern;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::vector<std::int64_t> marksMs;  // each element's length
    std::vector<std::int64_t> spacesMs; // the spaces between them
    double unitMs = 0;                  // the sender's local dit unit here
    double confidence = 0;              // 0 (a guess) to 1 (no doubt)
    bool startsWord = false;
    // The log lines from its first key-down to its last key-up (counted
    // from 0), and the segment (time base) it lies in.
    int firstLine = -1;
    int lastLine = -1;
    int segment = 0;
    // Largest and mean deviation of its elements and spaces from the ideal
    // at the local unit, in dit units.
    double worstErrorUnits = 0;
    double meanErrorUnits = 0;
};

struct CharacterStats {
    std::string text;
    int count = 0;
    double meanErrorUnits = 0;
    double worstErrorUnits = 0;
};

struct SpeedPoint {
    std::int64_t tMs = 0;
    double wpm = 0;
};

// What the analysis finds in one keying log. Lengths in ms.
struct Analysis {
    std::vector<DecodedCharacter> characters;
    std::string text; // upper case, words separated by one space

    double wpm = 0;           // from the dit unit (timing::Wpm)
    double farnsworthWpm = 0; // from the characters and spacing actually sent
    double unitMs = 0;        // the dit unit: (dit + element space) / 2
    double ditMs = 0, ditSdMs = 0, ditCv = 0;
    double dahMs = 0, dahSdMs = 0, dahCv = 0;
    double dahDitRatio = 0;       // ideal 3
    double weightPct = 0;         // 100 * dit / (dit + element space), ideal 50
    double elementSpaceUnits = 0; // ideal 1
    double charSpaceUnits = 0;    // ideal 3
    double wordSpaceUnits = 0;    // ideal 7
    double elementSpaceSdUnits = 0, charSpaceSdUnits = 0, wordSpaceSdUnits = 0;
    std::vector<SpeedPoint> speed; // per word
    double driftPct = 0;           // speed of the last quarter against the first
    int marks = 0;
    int bounces = 0;
    int segments = 0;
    std::vector<CharacterStats> perCharacter; // in order of first appearance
    std::vector<std::string> weakest;         // up to five, worst first

    bool Empty() const { return marks == 0; }
};

struct AnalysisOptions {
    int bounceMs = 5;
};

Analysis Analyze(const keylog::LogSource& log, const AnalysisOptions& options = {});
Analysis Analyze(const Timeline& timeline);

} // namespace fist
