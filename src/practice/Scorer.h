// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Timeline.h"
#include "log/LogSource.h"

#include <string>
#include <string_view>
#include <vector>

namespace practice {

// What went wrong with a character, or around it.
enum class Fault {
    WrongElement,     // a dit keyed as a dah or the other way
    MissingElement,   // an element left out
    ExtraElement,     // an element too many
    RunTogether,      // the gap before it too short: read as part of the character before
    Split,            // a gap inside it long enough to end a character
    WordsRunTogether, // the word gap before it read as a character gap
    WordBroken,       // the character gap before it read as a word gap
    Missed,           // left out whole
    KeyedTwice,       // keyed once more right after itself
    ExtraKeying,      // keying that belongs to no character of the text
};

// The name used in the JSON ("wrong_element", ...).
std::string_view FaultName(Fault fault);

struct ScoringError {
    int index = -1;       // the target character it belongs to (the one before, for extra keying)
    std::string expected; // what the text has there ("R", "T U", "DE")
    std::string keyed;    // what a receiver reads ("L", "X", "H E", "")
    Fault kind = Fault::Missed;
    std::string cause;        // one English sentence
    double measuredUnits = 0; // the offending mark or gap, in local dit units
    double idealUnits = 0;    // what it should have been
    int firstLine = -1;       // the log lines it came from (counted from 0)
    int lastLine = -1;
};

enum class Verdict { Right, Wrong, NotKeyed };

// One character of the text as the learner keyed it.
struct ScoredCharacter {
    std::string text;
    std::string pattern;      // the ideal
    std::string keyedPattern; // the elements keyed for it, in order
    std::string keyedText;    // what a receiver reads of them ("H E" for a split)
    Verdict verdict = Verdict::NotKeyed;
    std::vector<int> errors; // into Score::errors
    int firstLine = -1;
    int lastLine = -1;
    double unitMs = 0; // the local dit unit
    // Deviation of its marks and the spaces inside it from the ideal at the
    // local unit, in units.
    double meanErrorUnits = 0;
    double worstErrorUnits = 0;
};

struct CharacterTally {
    std::string text;
    int count = 0;
    int right = 0;
    double meanErrorUnits = 0;
};

struct Score {
    std::string target;    // the text as keyed: upper case, one space between words
    std::string keyedText; // what a receiver reads of the whole keying
    std::vector<ScoredCharacter> characters;
    std::vector<ScoringError> errors; // in reading order
    double accuracyPct = 0;           // share of the text's characters keyed right
    int keyedCharacters = 0;          // those not left unkeyed before the start or after the end
    double wpm = 0;                   // from the tracked dit unit
    double effectiveWpm = 0;          // the text keyed over the time it took
    double meanTimingErrorUnits = 0;
    double worstTimingErrorUnits = 0;
    int marks = 0;
    std::vector<CharacterTally> perCharacter; // in order of first appearance
    std::vector<std::string> mostOftenWrong;  // up to five, most often wrong first
};

// Scores a keying log against the text the learner meant to key.
Score ScoreKeying(const keylog::LogSource& log, std::string_view text);
// The same of a keying read already.
Score ScoreKeying(const fist::Timeline& timeline, std::string_view text);

} // namespace practice
