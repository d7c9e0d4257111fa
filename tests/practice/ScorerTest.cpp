// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The practice scorer: a keying aligned against the text the learner meant,
// each fault named with its cause, and what learners do besides keying the
// text (stopping early, starting late, repeating or skipping a word, keying
// something else or nothing, restarting the time base).
#include "practice/Scorer.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"
#include "support/HandModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using practice::Fault;
using practice::Score;
using practice::Verdict;

constexpr double kUnitMs = 60; // 20 WPM

// A keying written as Morse: dits and dahs with element spaces between them,
// ' ' a character gap, '/' a word gap, "(2.8)" a space of so many units
// where the next element starts, and "{1.9}" a mark of so many units. Lines
// from startMs.
std::string LogOfKeying(const std::string& keying, double startMs = 0) {
    std::string log;
    double t = startMs;
    double gap = -1;
    bool any = false;
    const auto mark = [&](double units) {
        if (any)
            t += (gap < 0 ? 1 : gap) * kUnitMs;
        log += std::to_string(std::llround(t)) + "\t1\n";
        t += units * kUnitMs;
        log += std::to_string(std::llround(t)) + "\t0\n";
        any = true;
        gap = -1;
    };
    for (std::size_t i = 0; i < keying.size(); ++i) {
        const char c = keying[i];
        if (c == '.' || c == '-') {
            mark(c == '-' ? 3 : 1);
        } else if (c == ' ') {
            gap = std::max(gap, 3.0);
        } else if (c == '/') {
            gap = 7;
        } else if (c == '(' || c == '{') {
            const std::size_t close = keying.find(c == '(' ? ')' : '}', i);
            const double units = std::stod(keying.substr(i + 1, close - i - 1));
            if (c == '(')
                gap = units;
            else
                mark(units);
            i = close;
        }
    }
    return log;
}

Score ScoreOf(const std::string& log, const std::string& text) {
    return practice::ScoreKeying(keylog::TextLog(log), text);
}

std::vector<Verdict> Verdicts(const Score& score) {
    std::vector<Verdict> verdicts;
    for (const auto& character : score.characters)
        verdicts.push_back(character.verdict);
    return verdicts;
}

// Keyed well, so that the hand's unit is known before the fault: ten
// characters, 28 marks, lines 0 to 55.
const std::string kLeadText = "PARIS PARIS ";
const std::string kLeadKeying = ".--. .- .-. .. ... / .--. .- .-. .. ... / ";
constexpr int kLeadCharacters = 10;

TEST(ScorerTest, EachFaultIsNamedWithItsCharacterAndCause) {
    const struct {
        const char* text;   // after the lead
        const char* keying; // after the lead
        Fault kind;
        int index; // after the lead
        const char* expected;
        const char* keyed;
        const char* cause;
        double measuredUnits, idealUnits;
        int firstLine, lastLine;
    } cases[] = {
        {"TU", "-(1.2)..-", Fault::RunTogether, 1, "T U", "X",
         "T U keyed as X: the gap between them was 1.2 units, a character gap needs 3", 1.2, 3, 57,
         58},
        {"R", ".-..", Fault::ExtraElement, 0, "R", "L",
         "R keyed as \u00b7-\u00b7\u00b7 (L): one dit too many", 1, 0, 56, 63},
        {"R", ".-", Fault::MissingElement, 0, "R", "A", "R keyed as \u00b7- (A): one dit too few",
         0, 1, 56, 59},
        {"R", "-.", Fault::MissingElement, 0, "R", "N", "R keyed as -\u00b7 (N): one dit too few",
         0, 1, 56, 59},
        {"R", ".--", Fault::WrongElement, 0, "R", "W",
         "R keyed as \u00b7-- (W): a dah of 3.0 units where R has a dit", 3, 1, 60, 61},
        {"5", "....(2.8).", Fault::Split, 0, "5", "H E",
         "5 keyed as \u00b7\u00b7\u00b7\u00b7 then \u00b7 (H E): a 2.8-unit gap inside the "
         "character",
         2.8, 1, 63, 64},
        {"CQ", "-.-.(6)--.-", Fault::WordBroken, 1, "C Q", "C Q",
         "C Q keyed as two words: the gap between them was 6.0 units, a character gap is 3", 6, 3,
         63, 64},
        {"DE K", "-.. .(3)-.-", Fault::WordsRunTogether, 2, "E K", "EK",
         "E K keyed in one word: the gap between them was 3.0 units, a word gap needs 7", 3, 7, 63,
         64},
        {"DE K", "-.-", Fault::Missed, 0, "DE", "", "DE missed", 0, 0, 55, 56},
        // Left out at the start of a word, the word gap before it is still
        // wanted before the next character keyed, and was keyed.
        {"CQ DE", "-.-. --.- / .", Fault::Missed, 2, "D", "", "D missed", 0, 0, 71, 72},
        // A mark too many before a character's first, an element space from
        // it, is that character's, not the one before keyed twice.
        {"TI", "- -..", Fault::ExtraElement, 1, "I", "D",
         "I keyed as -\u00b7\u00b7 (D): one dah too many", 3, 0, 58, 63},
        {"K", "-.- -.-", Fault::KeyedTwice, 0, "K", "K", "K keyed twice", 0, 0, 62, 67},
        {"DE K", "-.. . / -- / -.-", Fault::ExtraKeying, 1, "", "M",
         "M keyed where the text has nothing (after E)", 0, 0, 64, 67},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " keyed as " + c.keying);
        const Score score = ScoreOf(LogOfKeying(kLeadKeying + c.keying), kLeadText + c.text);
        ASSERT_EQ(score.errors.size(), 1u);
        const practice::ScoringError& error = score.errors.front();
        EXPECT_EQ(error.kind, c.kind) << practice::FaultName(error.kind) << ": " << error.cause;
        EXPECT_EQ(error.index, kLeadCharacters + c.index);
        EXPECT_EQ(error.expected, c.expected);
        EXPECT_EQ(error.keyed, c.keyed);
        EXPECT_EQ(error.cause, c.cause);
        EXPECT_NEAR(error.measuredUnits, c.measuredUnits, 0.05);
        EXPECT_EQ(error.idealUnits, c.idealUnits);
        EXPECT_EQ(error.firstLine, c.firstLine);
        EXPECT_EQ(error.lastLine, c.lastLine);
        // Every other character was keyed right; extra keying wrongs none.
        int wrongCharacters = 0;
        for (const auto& character : score.characters)
            wrongCharacters += character.verdict == Verdict::Wrong;
        const int expectedWrong = c.kind == Fault::ExtraKeying ? 0
                                  : c.kind == Fault::Missed
                                      ? static_cast<int>(std::string(c.expected).size())
                                      : 1;
        EXPECT_EQ(wrongCharacters, expectedWrong);
    }
}

// A receiver reads a mark or space near the boundary between two kinds as
// either: only one clearly on the wrong side is a fault. The boundaries lie
// midway between the kinds on a log scale (1.7 units between a dit and a
// dah or an element space and a character gap, 4.6 between a character gap
// and a word gap) and a receiver is in doubt within some 15 % of them.
TEST(ScorerTest, OnlyAMarkOrSpaceClearlyOnTheWrongSideIsAFault) {
    const struct {
        const char* text;   // after the lead
        const char* keying; // after the lead
        std::vector<Fault> faults;
    } cases[] = {
        {"TU", "-(1.6)..-", {}},
        {"TU", "-(1.9)..-", {}},
        {"TU", "-(1.3)..-", {Fault::RunTogether}},
        {"5", "....(1.9).", {}},
        {"5", "....(2.3).", {Fault::Split}},
        {"DE K", "-.. .(4.2)-.-", {}},
        {"DE K", "-.. .(3.6)-.-", {Fault::WordsRunTogether}},
        {"CQ", "-.-.(5.0)--.-", {}},
        {"CQ", "-.-.(5.8)--.-", {Fault::WordBroken}},
        {"R", ".{1.9}.", {}},
        {"R", ".{1.4}.", {Fault::WrongElement}},
        {"E", "{1.6}", {}},
        {"E", "{2.2}", {Fault::WrongElement}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " keyed as " + c.keying);
        const Score score = ScoreOf(LogOfKeying(kLeadKeying + c.keying), kLeadText + c.text);
        std::vector<Fault> faults;
        for (const auto& error : score.errors)
            faults.push_back(error.kind);
        EXPECT_EQ(faults, c.faults);
        // Read either way, it is read as the text wants it.
        if (c.faults.empty()) {
            EXPECT_EQ(score.keyedText, score.target);
        }
    }
}

TEST(ScorerTest, IdealKeyingScoresFullAtAnySpeed) {
    const char* const texts[] = {
        "CQ CQ DE DL1ABC DL1ABC K",
        "the quick brown fox jumps over the lazy dog 0123456789",
        "<AR> <SK> 73 <BT> ? / . , TU",
    };
    for (const char* text : texts) {
        for (const double wpm : {12.0, 20.0, 30.0}) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(wpm) + " WPM");
            fist::SynthesisOptions options;
            options.wpm = wpm;
            const Score score = ScoreOf(fist::SynthesizeLog(text, options), text);
            EXPECT_EQ(score.accuracyPct, 100);
            EXPECT_TRUE(score.errors.empty()) << score.errors.front().cause;
            EXPECT_EQ(score.keyedText, score.target);
            EXPECT_NEAR(score.wpm, wpm, wpm * 0.02);
            EXPECT_NEAR(score.effectiveWpm, wpm, wpm * 0.05);
            EXPECT_LT(score.worstTimingErrorUnits, 0.1);
        }
    }
}

TEST(ScorerTest, AHandThatDriftsAndWanders) {
    // No speed given: the unit is tracked as the hand slows by 30 %, and a
    // hand's jitter is timing error, not a fault.
    const std::string text = "CQ CQ DE DL1ABC DL1ABC PSE K";
    testing_support::Hand hand;
    hand.wpm = 18;
    hand.jitter = 0.05;
    hand.drift = testing_support::Drift::SlowingDown;
    const Score score = ScoreOf(testing_support::KeyByHand(text, hand).log, text);
    EXPECT_EQ(score.accuracyPct, 100);
    EXPECT_TRUE(score.errors.empty()) << score.errors.front().cause;
    EXPECT_GT(score.meanTimingErrorUnits, 0);
    EXPECT_GT(score.worstTimingErrorUnits, score.meanTimingErrorUnits);
}

// Weighting moves every gap against the dit: a heavy hand's character gap
// is 2.3 dits, a light hand's 4. Its gaps are heard by the classes this
// sender keys, not by fixed dit counts, so neither reads as a fault.
TEST(ScorerTest, HeavyAndLightHandsKeyTheirGapsRight) {
    const std::string text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 73 DE DL1ABC K";
    for (const double weightPct : {40.0, 60.0}) {
        testing_support::Hand hand;
        hand.wpm = 22;
        hand.weightPct = weightPct;
        hand.jitter = 0.08;
        const Score score = ScoreOf(testing_support::KeyByHand(text, hand).log, text);
        EXPECT_EQ(score.accuracyPct, 100) << weightPct;
        for (const auto& error : score.errors)
            ADD_FAILURE() << weightPct << " %: " << error.cause;
    }
}

TEST(ScorerTest, WhatLearnersDoBesidesKeyingTheText) {
    using enum Verdict;
    const struct {
        const char* name;
        const char* text;
        std::string log;
        std::vector<Verdict> verdicts;
        std::vector<Fault> faults;
        const char* cause = ""; // of the first fault
    } cases[] = {
        {"stops early: the rest is not keyed",
         "CQ DE K",
         LogOfKeying("-.-. --.-"),
         {Right, Right, NotKeyed, NotKeyed, NotKeyed},
         {}},
        {"starts late, at the second word and five seconds in",
         "CQ CQ DE K",
         LogOfKeying("-.-. --.- / -.. . / -.-", 5000),
         {NotKeyed, NotKeyed, Right, Right, Right, Right, Right},
         {}},
        {"keys a word twice",
         "CQ DE K",
         LogOfKeying("-.-. --.- / -.. . / -.. . / -.-"),
         {Right, Right, Right, Right, Right},
         {Fault::ExtraKeying},
         "DE keyed twice"},
        {"skips a word",
         "CQ DE K",
         LogOfKeying("-.-. --.- / -.-"),
         {Right, Right, Wrong, Wrong, Right},
         {Fault::Missed},
         "DE missed"},
        {"skips a word whose next one starts alike (DE, then DL1ABC: D, then L as E D)",
         "CQ DE DL1ABC K",
         LogOfKeying("-.-. --.- / -.. .-.. .---- .- -... -.-. / -.-"),
         {Right, Right, Wrong, Wrong, Right, Right, Right, Right, Right, Right, Right},
         {Fault::Missed},
         "DE missed"},
        {"skips a word that the next one starts like (NINETY, then NINE)",
         "AT NINETY NINE TIMES",
         LogOfKeying(".- - / -. .. -. . / - .. -- . ..."),
         {Right, Right, Wrong, Wrong, Wrong, Wrong, Wrong, Wrong, Right, Right, Right, Right, Right,
          Right, Right, Right, Right},
         {Fault::Missed},
         "NINETY missed"},
        {"skips the word before the last, not stopping early at a wrong character",
         "UR CALL? <KN>",
         LogOfKeying("..- .-. / -.--."),
         {Right, Right, Wrong, Wrong, Wrong, Wrong, Wrong, Right},
         {Fault::Missed},
         "CALL? missed"},
        {"keys two words twice",
         "CQ DE DL1ABC K",
         LogOfKeying("-.-. --.- / -.. . / -.. .-.. .---- .- -... -.-. / -.. . / -.. .-.. .---- .- "
                     "-... -.-. / -.-"),
         {Right, Right, Right, Right, Right, Right, Right, Right, Right, Right, Right},
         {Fault::ExtraKeying},
         "DE DL1ABC keyed twice"},
        {"keys nothing", "CQ DE K", "", {NotKeyed, NotKeyed, NotKeyed, NotKeyed, NotKeyed}, {}},
        {"restarts the time base between words",
         "CQ DE K",
         LogOfKeying("-.-. --.- / -.. .") + LogOfKeying("-.-"),
         {Right, Right, Right, Right, Right},
         {}},
        {"restarts the time base inside a character",
         "CQ DE K",
         LogOfKeying("-.-. --.- / -.") + LogOfKeying(". . / -.-"),
         {Right, Right, Wrong, Right, Right},
         {Fault::Split},
         "D keyed as -\u00b7 then \u00b7 (N E): the keying restarted inside the character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Score score = ScoreOf(c.log, c.text);
        EXPECT_EQ(Verdicts(score), c.verdicts);
        std::vector<Fault> faults;
        for (const auto& error : score.errors)
            faults.push_back(error.kind);
        EXPECT_EQ(faults, c.faults);
        if (!score.errors.empty()) {
            EXPECT_EQ(score.errors.front().cause, c.cause);
        }
        const double right =
            static_cast<double>(std::count(c.verdicts.begin(), c.verdicts.end(), Right));
        EXPECT_DOUBLE_EQ(score.accuracyPct, 100 * right / static_cast<double>(c.verdicts.size()));
    }
}

TEST(ScorerTest, AnotherTextScoresLowAndNothingBreaks) {
    const std::string text = "CQ CQ DE DL1ABC DL1ABC K";
    const Score score = ScoreOf(fist::SynthesizeLog("THE QUICK BROWN FOX JUMPS"), text);
    EXPECT_LT(score.accuracyPct, 30);
    EXPECT_FALSE(score.errors.empty());
    EXPECT_EQ(score.keyedText, "THE QUICK BROWN FOX JUMPS");
}

TEST(ScorerTest, ALongAttemptKeepsItsPlaceAcrossASkippedAndARepeatedWord) {
    // Hundreds of words: the band around the diagonal must follow the
    // keying through a word left out early and one keyed twice later.
    std::vector<std::string> words;
    for (int k = 0; k < 300; ++k)
        words.push_back(std::vector<std::string>{"CQ", "TEST", "DE", "DL1ABC", "UR", "RST", "599",
                                                 "5NN", "TU",
                                                 "73"}[static_cast<std::size_t>(k % 10)]);
    std::string text, keyed;
    for (std::size_t k = 0; k < words.size(); ++k) {
        text += words[k] + " ";
        if (k != 40)
            keyed += words[k] + " ";
        if (k == 250)
            keyed += words[k] + " ";
    }
    const Score score = ScoreOf(fist::SynthesizeLog(keyed), text);
    ASSERT_EQ(score.errors.size(), 2u);
    EXPECT_EQ(score.errors[0].kind, Fault::Missed);
    EXPECT_EQ(score.errors[0].expected, words[40]);
    EXPECT_EQ(score.errors[1].kind, Fault::ExtraKeying);
    EXPECT_EQ(score.errors[1].keyed, words[250]);
}

TEST(ScorerTest, TheCharactersMostOftenWrong) {
    // R keyed as L twice, K once with two elements too many; E always right.
    const Score score = ScoreOf(LogOfKeying(kLeadKeying + ".-.. / . / .-.. / -.- / .-. / -.-.-"),
                                kLeadText + "R E R K R K");
    ASSERT_GE(score.mostOftenWrong.size(), 2u);
    EXPECT_EQ(score.mostOftenWrong[0], "R");
    EXPECT_EQ(score.mostOftenWrong[1], "K");
    const auto r = std::find_if(score.perCharacter.begin(), score.perCharacter.end(),
                                [](const auto& tally) { return tally.text == "R"; });
    ASSERT_NE(r, score.perCharacter.end());
    EXPECT_EQ(r->count, 5); // one in each PARIS too
    EXPECT_EQ(r->right, 3);
}

} // namespace
