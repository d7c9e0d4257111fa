// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Analysis.h"
#include "fist/Morse.h"
#include "fist/Synthesis.h"
#include "fist/Timeline.h"
#include "log/TextLog.h"
#include "support/HandModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

fist::Analysis AnalyzeText(const std::string& log) {
    return fist::Analyze(keylog::TextLog(log));
}

// Every character and prosign the decoder knows, in words of six.
std::string WholeAlphabet() {
    std::string text;
    int inWord = 0;
    for (const fist::MorseCode& code : fist::MorseCodes()) {
        if (inWord == 6) {
            text += ' ';
            inWord = 0;
        }
        text += code.text;
        ++inWord;
    }
    return text;
}

TEST(MorseTest, EveryPatternReadsBackAsItsTextAndTextsSplitIntoSymbols) {
    for (const fist::MorseCode& code : fist::MorseCodes()) {
        EXPECT_EQ(fist::TextOf(code.pattern), code.text);
        EXPECT_EQ(fist::PatternOf(code.text), code.pattern);
    }
    EXPECT_EQ(fist::TextOf(".-.-."), "<AR>") << "the prosign, not '+'";
    EXPECT_EQ(fist::PatternOf("+"), ".-.-.") << "'+' still keys";
    EXPECT_EQ(fist::TextOf("........."), "*");
}

TEST(MorseTest, KeyedSymbols) {
    struct Case {
        const char* text;
        std::vector<std::string> symbols;
    };
    const Case cases[] = {
        {"cq de", {"C", "Q", " ", "D", "E"}},
        {"  a  \t b ", {"A", " ", "B"}},
        {"<ar><SK>", {"<AR>", "<SK>"}},
        {"x~y", {"X", "Y"}}, // no code: skipped
        {"<xy", {"X", "Y"}}, // an unclosed '<' has no code either
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fist::KeyedSymbols(c.text), c.symbols) << c.text;
}

TEST(SynthesisTest, AStandardWordLastsSixtyOverTheSpeed) {
    struct Case {
        double wpm, farnsworth;
        long secondWordMs; // "PARIS " is 50 units: the next word starts 60 / s s later
    };
    for (const Case c :
         {Case{20, 0, 3000}, Case{5, 0, 12000}, Case{18, 10, 6000}, Case{40, 0, 1500}}) {
        fist::SynthesisOptions options;
        options.wpm = c.wpm;
        options.farnsworthWpm = c.farnsworth;
        const keylog::TextLog log(fist::SynthesizeLog("PARIS PARIS", options));
        ASSERT_EQ(log.Count(), 2 * 2 * 14);
        EXPECT_NEAR(std::stol(log.Line(28)), c.secondWordMs, 1) << c.wpm << "/" << c.farnsworth;
        // Its length is known without writing it, to the line's rounding.
        EXPECT_NEAR(fist::SynthesizedLengthMs("PARIS PARIS", options),
                    std::stol(log.Line(log.Count() - 1)), 0.5);
    }
    EXPECT_EQ(fist::SynthesizeLog("~~ ~"), "");
}

TEST(RoundTripTest, TheWholeAlphabetDecodesExactlyAtEverySpeed) {
    const std::string text = WholeAlphabet();
    struct Case {
        double wpm, farnsworth;
    };
    for (const Case c : {Case{5, 0}, Case{20, 0}, Case{40, 0}, Case{18, 10}}) {
        fist::SynthesisOptions options;
        options.wpm = c.wpm;
        options.farnsworthWpm = c.farnsworth;
        const fist::Analysis analysis = AnalyzeText(fist::SynthesizeLog(text, options));
        EXPECT_EQ(analysis.text, text) << c.wpm << "/" << c.farnsworth;
        EXPECT_NEAR(analysis.wpm, c.wpm, c.wpm * 0.01);
        EXPECT_NEAR(analysis.dahDitRatio, 3, 0.05);
        EXPECT_NEAR(analysis.weightPct, 50, 1);
        EXPECT_NEAR(analysis.elementSpaceUnits, 1, 0.03);
        const double stretch = c.farnsworth > 0 ? 9.31 / 3 : 1; // 3 units become 9.31 at 18/10
        EXPECT_NEAR(analysis.charSpaceUnits, 3 * stretch, 0.1);
        EXPECT_NEAR(analysis.wordSpaceUnits, 7 * stretch, 0.2);
        for (const fist::DecodedCharacter& character : analysis.characters) {
            EXPECT_GT(character.confidence, 0.9) << character.text;
            EXPECT_LT(character.worstErrorUnits, 0.15) << character.text;
        }
    }
}

// Effective speed counts standard words (50 units) over the time taken.
TEST(RoundTripTest, EffectiveSpeedOfStandardWordsIsTheOverallSpeed) {
    struct Case {
        double wpm, farnsworth, effective;
    };
    for (const Case c : {Case{20, 0, 20}, Case{18, 10, 10}, Case{25, 15, 15}}) {
        fist::SynthesisOptions options;
        options.wpm = c.wpm;
        options.farnsworthWpm = c.farnsworth;
        const fist::Analysis analysis =
            AnalyzeText(fist::SynthesizeLog("PARIS PARIS PARIS PARIS PARIS", options));
        EXPECT_NEAR(analysis.farnsworthWpm, c.effective, 0.02 * c.effective) << c.farnsworth;
        EXPECT_NEAR(analysis.wpm, c.wpm, 0.01 * c.wpm);
    }
}

TEST(RoundTripTest, RatioAndWeightingAreMeasuredAsKeyed) {
    fist::SynthesisOptions options;
    options.wpm = 25;
    options.dahDitRatio = 3.6;
    options.weightPct = 60;
    const fist::Analysis analysis =
        AnalyzeText(fist::SynthesizeLog("THE QUICK BROWN FOX 1234567890", options));
    EXPECT_EQ(analysis.text, "THE QUICK BROWN FOX 1234567890");
    EXPECT_NEAR(analysis.dahDitRatio, 3.6, 0.1);
    EXPECT_NEAR(analysis.weightPct, 60, 1.5);
    EXPECT_NEAR(analysis.wpm, 25, 0.5);
}

TEST(DriftTest, TheUnitFollowsTheHandFromTwelveToThirtyWpm) {
    const std::string text = "CQ CQ DE DL1ABC DL1ABC PSE K THE QUICK BROWN FOX JUMPS OVER THE "
                             "LAZY DOG 73 ES GL";
    // The unit falls smoothly from 100 ms (12 WPM) to 40 ms (30 WPM).
    const double total = 60'000;
    testing_support::Hand hand;
    hand.unitMsAt = [&](double t) {
        return 100 - 60 * std::min(1.0, t / total);
    };
    const fist::Analysis analysis = AnalyzeText(testing_support::KeyByHand(text, hand).log);
    EXPECT_EQ(analysis.text, text);
    ASSERT_GE(analysis.speed.size(), 4u);
    EXPECT_LT(analysis.speed.front().wpm, 14);
    EXPECT_GT(analysis.speed.back().wpm, 24);
    EXPECT_GT(analysis.driftPct, 50);
}

TEST(TimelineTest, LinesBecomeMarksAndSpaces) {
    struct Case {
        const char* log;
        int segments;
        std::vector<std::int64_t> lengths; // the first segment, marks and spaces in turn
        bool open;
        int bounces;
    };
    const Case cases[] = {
        {"0\t1\n60\t0\n120\t1\n300\t0\n", 1, {60, 60, 180}, false, 0},
        {"0\t0\n10\t1\n70\t0\n", 1, {60}, false, 0},        // key-up first: no change
        {"0\t1\n20\t1\n60\t0\n60\t0\n", 1, {60}, false, 0}, // repeated states
        {"junk\n0\t1\nx\t2\n60\t0\n", 1, {60}, false, 0},   // lines not in the format
        {"0\t1\n60\t0\n120\t1\n", 1, {60}, true, 0},        // open mark at the end
        {"0\t1\n2\t0\n4\t1\n60\t0\n", 1, {60}, false, 1},   // bounce at a mark's start
        {"0\t1\n60\t0\n90\t1\n93\t0\n120\t1\n180\t0\n", 1, {60, 60, 60}, false, 1}, // short mark
        {"0\t1\n60\t0\n0\t1\n30\t0\n", 2, {60}, false, 0}, // the time base restarts
        {"", 0, {}, false, 0},
    };
    for (const Case& c : cases) {
        const fist::Timeline timeline = fist::ReadTimeline(keylog::TextLog(c.log));
        ASSERT_EQ(static_cast<int>(timeline.segments.size()), c.segments) << c.log;
        EXPECT_EQ(timeline.bounces, c.bounces) << c.log;
        if (c.segments == 0)
            continue;
        std::vector<std::int64_t> lengths;
        for (const fist::Interval& interval : timeline.segments[0].intervals)
            lengths.push_back(interval.lengthMs);
        EXPECT_EQ(lengths, c.lengths) << c.log;
        EXPECT_EQ(timeline.segments.back().openMarkAtEnd, c.open) << c.log;
    }
}

TEST(AnalysisTest, EachCharacterKnowsItsLinesAndSegment) {
    // "A" with a bounce inside its dah, "ET" after the time base restarts.
    const std::string log = "junk\n"
                            "1000\t1\n1060\t0\n1120\t1\n1122\t0\n1124\t1\n1300\t0\n"
                            "0\t1\n60\t0\n240\t1\n420\t0\n";
    const fist::Analysis analysis = AnalyzeText(log);
    ASSERT_EQ(analysis.text, "A ET");
    const int expected[][3] = {{1, 6, 0}, {7, 8, 1}, {9, 10, 1}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(analysis.characters[i].firstLine, expected[i][0]) << i;
        EXPECT_EQ(analysis.characters[i].lastLine, expected[i][1]) << i;
        EXPECT_EQ(analysis.characters[i].segment, expected[i][2]) << i;
    }
}

// A text keyed at 20 WPM by an uneven hand (every mark and space 20 % long
// or short in turn), with the space before one mark (counted from 0) made
// this many dit units long.
std::string KeyUnevenly(const std::string& text, int spacedMark, double units) {
    testing_support::Hand hand;
    hand.wpm = 20;
    hand.unevenness = 0.2;
    hand.setSpace = {spacedMark, units};
    return testing_support::KeyByHand(text, hand).log;
}

TEST(AnalysisTest, AGapInDoubtIsSettledByTheWordsAroundIt) {
    const std::string text = "CQ CQ DE DL1ABC DL1ABC PSE K GM ES TNX FER CALL UR RST 599 BK";
    struct Case {
        int mark;     // the space before it is in doubt
        double units; // its length
        const char* read;
    };
    // G M E S T N X: marks 75 to 90. With this hand, the timing alone reads
    // a space up to 4.75 units as a character gap and from 5 units on as a
    // word gap.
    const Case cases[] = {
        // Two known words read better than one unknown.
        {80, 4.75, "GM ES"},
        // One known word reads better than two unknown.
        {87, 5, "TNX"},
        // Where the timing is clear, it is read as keyed.
        {87, 6.5, "TN X"},
        {80, 3.5, "GMES"},
    };
    for (const Case& c : cases) {
        const std::string read = AnalyzeText(KeyUnevenly(text, c.mark, c.units)).text;
        EXPECT_NE((" " + read + " ").find(std::string(" ") + c.read + " "), std::string::npos)
            << "mark " << c.mark << " after " << c.units << " units: " << read;
    }
}

TEST(AnalysisTest, UnknownPatternsKeepTheirPatternAndEmptyLogsGiveNothing) {
    // Ten dits with element spaces between them, a word among others: no
    // character has them, and no gap in them is in doubt.
    std::string log = fist::SynthesizeLog("CQ DE DL1ABC");
    const keylog::TextLog keyed(log);
    long at = std::stol(keyed.Line(keyed.Count() - 1)) + 7 * 60;
    for (int i = 0; i < 10; ++i, at += 120)
        log += std::to_string(at) + "\t1\n" + std::to_string(at + 60) + "\t0\n";
    log += std::to_string(at - 60 + 7 * 60) + "\t1\n" + std::to_string(at - 60 + 7 * 60 + 180) +
           "\t0\n";
    const fist::Analysis analysis = AnalyzeText(log);
    ASSERT_EQ(analysis.characters.size(), 12u);
    EXPECT_EQ(analysis.characters[10].text, "*");
    EXPECT_EQ(analysis.characters[10].pattern, "..........");
    EXPECT_EQ(analysis.characters[10].confidence, 0);
    EXPECT_EQ(analysis.text, "CQ DE DL1ABC * T");
    for (const char* empty : {"", "junk\n", "0\t0\n5\t0\n", "0\t1\n"})
        EXPECT_TRUE(AnalyzeText(empty).Empty()) << empty;
}

// A log of the texts synthesised one after the other, each but the first
// starting pauseMs after the last key-up of the one before; a pause of -1
// restarts the time base instead (as Delete All does).
std::string KeyWithPauses(const std::vector<std::string>& texts, long pauseMs, double wpm = 20) {
    fist::SynthesisOptions options;
    options.wpm = wpm;
    std::string log;
    long offset = 0, last = 0;
    for (const std::string& text : texts) {
        const keylog::TextLog piece(fist::SynthesizeLog(text, options));
        for (int i = 0; i < piece.Count(); ++i) {
            last = offset + std::stol(piece.Line(i));
            log += std::to_string(last) + piece.Line(i).substr(piece.Line(i).find('\t')) + "\n";
        }
        offset = pauseMs < 0 ? 0 : last + pauseMs;
    }
    return log;
}

// What a new user keys first, and a day's keying with its rests: with a few
// marks the standard timing decides what the log cannot, and a rest is a
// break in the keying, not a kind of space.
TEST(ShortLogTest, FewMarksAndLongPausesReadAsKeyed) {
    constexpr long kHour = 3'600'000;
    struct Case {
        std::string log;
        const char* read;
    };
    std::vector<Case> cases;
    for (const double wpm : {12.0, 20.0, 25.0}) {
        for (const char* alone :
             {"E",  "T",  "U",  "R",  "W",  "5",   "0",   "?",     "<AR>",   "TU",
              "EE", "IT", "ME", "TE", "AN", "R R", "T E", "PARIS", "DL1ABC", "5NN"})
            cases.push_back({KeyWithPauses({alone}, 0, wpm), alone});
    }
    const std::vector<std::string> cq = {"CQ CQ DE DL1ABC K", "CQ CQ DE DL1ABC K"};
    cases.push_back({KeyWithPauses(cq, 10'000), "CQ CQ DE DL1ABC K CQ CQ DE DL1ABC K"});
    cases.push_back({KeyWithPauses({"PARIS", "PARIS"}, kHour), "PARIS PARIS"});
    cases.push_back({KeyWithPauses({"TU", "73", "GM"}, 20'000), "TU 73 GM"});
    cases.push_back({KeyWithPauses({"R", "CQ CQ"}, kHour), "R CQ CQ"});
    // Rests before the first key-down and after the last key-up.
    cases.push_back({"0\t0\n" + KeyWithPauses({"", "PARIS"}, kHour), "PARIS"});
    cases.push_back({KeyWithPauses({"GM"}, 0) + std::to_string(kHour) + "\t0\n", "GM"});
    // A short log after a long one, on a new time base.
    cases.push_back({KeyWithPauses({"CQ CQ DE DL1ABC K", "R"}, -1), "CQ CQ DE DL1ABC K R"});
    cases.push_back({KeyWithPauses({"CQ CQ DE DL1ABC K", "TU"}, -1), "CQ CQ DE DL1ABC K TU"});
    for (const Case& c : cases)
        EXPECT_EQ(AnalyzeText(c.log).text, c.read) << c.log;

    // A rest is no word space: the figures are those of the keying.
    const fist::Analysis rested = AnalyzeText(KeyWithPauses(cq, 10'000));
    EXPECT_NEAR(rested.wordSpaceUnits, 7, 0.1);
    EXPECT_NEAR(rested.charSpaceUnits, 3, 0.1);
    EXPECT_NEAR(rested.farnsworthWpm, 20, 0.5);
}

// Marks with no character gap among them (a held dit paddle, a test
// pattern) are read in characters of at most 32 marks, unknown ones among
// them, every mark read once: the decoder never looks further ahead.
TEST(ShortLogTest, ARunWithoutGapsIsSplitIntoBoundedUnknownCharacters) {
    std::string log;
    constexpr int kMarks = 1000;
    for (int i = 0; i < kMarks; ++i)
        log += std::to_string(120 * i) + "\t1\n" + std::to_string(120 * i + 60) + "\t0\n";
    const fist::Analysis analysis = AnalyzeText(log);
    std::size_t marks = 0;
    for (const fist::DecodedCharacter& character : analysis.characters) {
        EXPECT_LE(character.pattern.size(), 32u) << character.text;
        EXPECT_EQ(character.pattern.find('-'), std::string::npos);
        marks += character.pattern.size();
    }
    EXPECT_EQ(marks, static_cast<std::size_t>(kMarks));
}

} // namespace
