// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Drills: the same recipe gives the same text, each kind draws what it says,
// every text keys as written and reads back through the decoder, and the
// length is what was asked.
#include "practice/Drill.h"

#include "fist/Analysis.h"
#include "fist/Morse.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"
#include "practice/DrillMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using practice::DrillKind;
using practice::DrillRecipe;

// Expects MakeDrill to succeed with an empty refusal and returns the drill's text. On failure it
// records the refusal and returns an empty string.
std::string Make(const DrillRecipe& recipe) {
    std::string refusal;
    const std::optional<practice::Drill> drill = practice::MakeDrill(recipe, refusal);
    EXPECT_TRUE(drill) << refusal;
    EXPECT_EQ(refusal, "");
    return drill ? drill->text : std::string();
}

// Expects MakeDrill to fail and returns the reason it wrote.
std::string Refusal(const DrillRecipe& recipe) {
    std::string refusal;
    EXPECT_FALSE(practice::MakeDrill(recipe, refusal));
    return refusal;
}

// Fills in the fields for every kind at once: Koch lesson 12, the weak characters, a typed text,
// the seed and a length in characters. The seed defaults to 1 and the length to 100.
DrillRecipe Recipe(DrillKind kind, std::uint64_t seed = 1, int characters = 100) {
    DrillRecipe recipe;
    recipe.kind = kind;
    recipe.lesson = 12;
    recipe.weak = "QY<AR>";
    recipe.typed = "cq de dl1abc <kn>";
    recipe.seed = seed;
    recipe.length.characters = characters;
    return recipe;
}

// The keyed symbols apart from the spaces between words.
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> characters;
    // KeyedSymbols yields " " for word spaces and a prosign such as "<AR>" as one symbol, so a
    // prosign counts as one character.
    for (const std::string& symbol : fist::KeyedSymbols(text))
        if (symbol != " ")
            characters.push_back(symbol);
    return characters;
}

std::map<std::string, int> Counts(const std::string& text) {
    // Tallies each keyed character, so "AA K" gives A→2 and K→1.
    std::map<std::string, int> counts;
    for (const std::string& character : Characters(text))
        ++counts[character];
    return counts;
}

// Splits on single spaces and keeps empty pieces: "A  B" gives "A", "", "B", and an empty text
// gives one empty word. A doubled or trailing space therefore shows up as an empty word.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Every kind the drills are drawn for, not the text typed in.
std::vector<DrillKind> DrawnKinds() {
    std::vector<DrillKind> kinds;
    // Text is left out because its content is typed in, not drawn from the seed.
    for (const practice::DrillKindName& kind : practice::DrillKinds())
        if (kind.kind != DrillKind::Text)
            kinds.push_back(kind.kind);
    return kinds;
}

// Each listed name must map back to its kind, each kind back to its name, and no two kinds may
// share a name. The strings "Koch" and "" name no kind.
TEST(DrillTest, KindsAreNamedBothWays) {
    std::set<std::string_view> names;
    for (const practice::DrillKindName& kind : practice::DrillKinds()) {
        EXPECT_EQ(practice::DrillKindNamed(kind.name), kind.kind) << kind.name;
        EXPECT_EQ(practice::NameOf(kind.kind), kind.name);
        EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
    }
    EXPECT_FALSE(practice::DrillKindNamed("Koch"));
    EXPECT_FALSE(practice::DrillKindNamed(""));
}

// The same seed must repeat the text, while seed 2 and the largest 64-bit seed must both give
// something else.
TEST(DrillTest, TheSeedAloneDecidesTheText) {
    for (const DrillKind kind : DrawnKinds()) {
        SCOPED_TRACE(std::string(practice::NameOf(kind)));
        const std::string first = Make(Recipe(kind, 1));
        EXPECT_EQ(Make(Recipe(kind, 1)), first);
        EXPECT_NE(Make(Recipe(kind, 2)), first);
        EXPECT_NE(Make(Recipe(kind, 0xFFFF'FFFF'FFFF'FFFF)), first);
    }
}

TEST(DrillTest, ASeedGivesTheSameTextOnEveryMachine) {
    // Drawn from the engine's raw output, which the standard fixes; a
    // standard distribution would give other texts with another library.
    DrillRecipe koch = Recipe(DrillKind::Koch, 1, 25);
    koch.lesson = 5;
    // These strings pin the exact draw for seed 1, so any change in how values are taken from the
    // engine changes them. Lesson 5 uses six characters, kKochOrder[0] to kKochOrder[5].
    EXPECT_EQ(Make(koch), "AAKAK SAUAM ARAAR MAAAS RRAAK");
    DrillRecipe groups = Recipe(DrillKind::Groups, 1, 15);
    EXPECT_EQ(Make(groups), "EEQAM 6QCUW DU2HP");
}

// Lesson n draws exactly kKochOrder[0] through kKochOrder[n], which is n+1 characters. Over 3000
// characters the newest must outnumber every older one.
TEST(DrillTest, AKochLessonUsesExactlyItsCharactersTheNewestMost) {
    for (const int lesson : {1, 2, 12, practice::kLastKochLesson}) {
        SCOPED_TRACE(lesson);
        DrillRecipe recipe = Recipe(DrillKind::Koch, 3, 3000);
        recipe.lesson = lesson;
        const std::map<std::string, int> counts = Counts(Make(recipe));
        std::set<std::string> expected;
        for (int i = 0; i <= lesson; ++i)
            expected.insert(std::string(practice::kKochOrder[static_cast<std::size_t>(i)]));
        std::set<std::string> drawn;
        for (const auto& [character, count] : counts)
            drawn.insert(character);
        EXPECT_EQ(drawn, expected);
        const std::string newest(practice::kKochOrder[static_cast<std::size_t>(lesson)]);
        for (const auto& [character, count] : counts)
            if (character != newest) {
                EXPECT_GT(counts.at(newest), count) << character;
            }
    }
}

// Every word must be exactly five characters long, and letters and figures must appear or be
// absent as the chosen set says.
TEST(DrillTest, GroupsAreOfFiveFromTheCharactersAskedFor) {
    const struct {
        practice::GroupCharacters set;
        bool letters, figures;
    } cases[] = {
        {practice::GroupCharacters::Letters, true, false},
        {practice::GroupCharacters::Figures, false, true},
        {practice::GroupCharacters::Both, true, true},
    };
    for (const auto& c : cases) {
        DrillRecipe recipe = Recipe(DrillKind::Groups, 4, 500);
        recipe.groupCharacters = c.set;
        const std::string text = Make(recipe);
        SCOPED_TRACE(text);
        for (const std::string& word : Words(text))
            EXPECT_EQ(word.size(), 5u) << word;
        const auto has = [&text](char low, char high) {
            return std::any_of(text.begin(), text.end(),
                               [low, high](char c) { return c >= low && c <= high; });
        };
        EXPECT_EQ(has('A', 'Z'), c.letters);
        EXPECT_EQ(has('0', '9'), c.figures);
    }
}

TEST(DrillTest, TheWeakestCharactersComeMostAmongOthers) {
    DrillRecipe recipe = Recipe(DrillKind::Weakest, 5, 3000);
    // Lowercase, with Q given twice: the drill must take this as the three characters Q, Y and
    // <AR>.
    recipe.weak = "q y <ar> q";
    const std::map<std::string, int> counts = Counts(Make(recipe));
    const std::set<std::string> weak = {"Q", "Y", "<AR>"};
    // leastWeak starts from Q's count and falls to the lowest weak count. Every other character
    // must be drawn fewer times than that.
    int leastWeak = counts.at("Q"), mostOther = 0, others = 0;
    for (const auto& [character, count] : counts) {
        if (weak.count(character))
            leastWeak = std::min(leastWeak, count);
        else {
            mostOther = std::max(mostOther, count);
            ++others;
        }
    }
    EXPECT_GT(leastWeak, mostOther);
    EXPECT_GT(others, 20) << "the others are letters and figures";
}

// Words drills draw only from CommonWords. QCodes drills draw from QCodes and Abbreviations, and
// no word starts with '<'.
TEST(DrillTest, WordsAndShorthandAreTheLexicons) {
    const auto& english = practice::CommonWords();
    const auto& qCodes = practice::QCodes();
    const auto& abbreviations = practice::Abbreviations();
    const auto in = [](const std::vector<std::string>& list, const std::string& word) {
        return std::find(list.begin(), list.end(), word) != list.end();
    };
    for (const std::string& word : Words(Make(Recipe(DrillKind::Words, 3, 500))))
        EXPECT_TRUE(in(english, word)) << word;
    int codes = 0, others = 0;
    const std::vector<std::string> shorthand = Words(Make(Recipe(DrillKind::QCodes, 3, 1000)));
    for (const std::string& word : shorthand) {
        EXPECT_NE(word.front(), '<') << "procedure signs are practised in context";
        EXPECT_TRUE(in(qCodes, word) || in(abbreviations, word)) << word;
        codes += in(qCodes, word);
        others += in(abbreviations, word);
    }
    EXPECT_GT(codes, others / 2) << "the Q codes are few in the lexicon but drawn often";
    EXPECT_GT(others, 0);
    for (const std::string& code : qCodes)
        EXPECT_TRUE(code.size() == 3 && code[0] == 'Q') << code;
}

// A slash followed by P, M or QRP marks a portable suffix, and the home call is before it. Any
// other slash marks a call abroad, and the home call follows it.
TEST(DrillTest, CallSignsLookReal) {
    const std::string text = Make(Recipe(DrillKind::Calls, 6, 3000));
    int portable = 0, abroad = 0;
    for (const std::string& call : Words(text)) {
        const std::size_t slash = call.find('/');
        // The home call: a prefix, a figure and one to three letters.
        std::string home = call;
        if (slash != std::string::npos) {
            const std::string before = call.substr(0, slash), after = call.substr(slash + 1);
            const bool isSuffix = after == "P" || after == "M" || after == "QRP";
            portable += isSuffix;
            abroad += !isSuffix;
            home = isSuffix ? before : after;
        }
        // Reading from the right: one to three letters, then a figure, with at least one prefix
        // character ahead of it. In "DL/G4ABC" the home call "G4ABC" ends in three letters, '4'
        // precedes them, and "G" is left as the prefix.
        std::size_t letters = 0;
        while (letters < home.size() &&
               std::isalpha(static_cast<unsigned char>(home[home.size() - 1 - letters])))
            ++letters;
        EXPECT_GE(letters, 1u) << call;
        EXPECT_LE(letters, 3u) << call;
        // Checked before indexing, so the figure's position exists and a prefix precedes it.
        ASSERT_GT(home.size(), letters + 1) << call;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(home[home.size() - 1 - letters])))
            << call;
    }
    EXPECT_GT(portable, 0);
    EXPECT_GT(abroad, 0);
}

// Covers each drawn kind at three seeds, Koch at its first and last lessons, and the typed text.
// Every symbol must have a Morse pattern, the symbols must rejoin to the text exactly, and keying
// at 25 WPM then analysing must give the text back.
TEST(DrillTest, EveryKindKeysAsWrittenAndReadsBack) {
    std::vector<DrillRecipe> recipes;
    for (const DrillKind kind : DrawnKinds())
        for (const std::uint64_t seed : {1, 2, 3})
            recipes.push_back(Recipe(kind, seed, 300));
    for (const int lesson : {1, practice::kLastKochLesson}) {
        recipes.push_back(Recipe(DrillKind::Koch, 7, 300));
        recipes.back().lesson = lesson;
    }
    recipes.push_back(Recipe(DrillKind::Text));
    for (const DrillRecipe& recipe : recipes) {
        const std::string text = Make(recipe);
        SCOPED_TRACE(std::string(practice::NameOf(recipe.kind)) + ": " + text);
        std::string rejoined;
        for (const std::string& symbol : fist::KeyedSymbols(text)) {
            EXPECT_TRUE(symbol == " " || !fist::PatternOf(symbol).empty()) << symbol;
            rejoined += symbol;
        }
        EXPECT_EQ(rejoined, text);
        const std::string log = fist::SynthesizeLog(text, {.wpm = 25});
        EXPECT_EQ(fist::Analyze(keylog::TextLog(log)).text, text);
    }
}

// The length is passed only by the last whole word. With length 1, one five-character group gives
// 5 ≥ 1, and 5 − 5 = 0 falls below 1.
TEST(DrillTest, ALengthInCharactersIsReachedByWholeWords) {
    // Kinds whose every piece is one word, so the last word is the last piece.
    for (const DrillKind kind : {DrillKind::Koch, DrillKind::Groups, DrillKind::Words,
                                 DrillKind::Calls, DrillKind::Numbers, DrillKind::QCodes}) {
        for (const int length : {1, 5, 50, 101}) {
            const std::string text = Make(Recipe(kind, 8, length));
            SCOPED_TRACE(std::string(practice::NameOf(kind)) + ": " + text);
            const int characters = static_cast<int>(Characters(text).size());
            const int last = static_cast<int>(Characters(Words(text).back()).size());
            EXPECT_GE(characters, length);
            EXPECT_LT(characters - last, length);
        }
    }
    // Overs and phrases are kept whole too.
    for (const DrillKind kind : {DrillKind::Qso, DrillKind::Prosigns})
        EXPECT_GE(Characters(Make(Recipe(kind, 8, 400))).size(), 400u);
}

// The timed drill must be a prefix of a 5000-character drill with the same seed, must fit its
// minutes, and must overrun them if the next word were added. For example, 1 minute at 20 WPM
// allows 60000 ms.
TEST(DrillTest, ALengthInMinutesIsAsMuchAsKeysInThatTime) {
    const struct {
        DrillKind kind;
        double minutes, wpm;
    } cases[] = {
        {DrillKind::Groups, 1, 20},
        {DrillKind::Words, 2.5, 12},
        {DrillKind::Calls, 0.5, 40},
        {DrillKind::Koch, 0.01, 5}, // shorter than a group: still one
    };
    for (const auto& c : cases) {
        DrillRecipe timed = Recipe(c.kind, 9);
        timed.length = {.minutes = c.minutes, .wpm = c.wpm};
        const std::string text = Make(timed);
        // The drill drawn on: the same pieces in the same order.
        const std::string longer = Make(Recipe(c.kind, 9, 5000));
        SCOPED_TRACE(text);
        // rfind from position 0 returning 0 means the longer text begins with this text followed
        // by a space.
        ASSERT_EQ(longer.rfind(text + " ", 0), 0u);
        const std::string next = Words(longer.substr(text.size() + 1)).front();
        const double mostMs = c.minutes * 60'000;
        const double ms = fist::SynthesizedLengthMs(text, {.wpm = c.wpm});
        // A single word may overrun the time, as the Koch case does.
        if (Words(text).size() > 1) {
            EXPECT_LE(ms, mostMs + 1e-6);
        }
        EXPECT_GT(fist::SynthesizedLengthMs(text + " " + next, {.wpm = c.wpm}), mostMs);
    }
}

// Typed text is upper-cased, and any run of blanks, tabs or newlines becomes one space with none
// left at the ends. Prosigns in angle brackets are kept.
TEST(DrillTest, ATextIsKeyedAsTypedInOneLine) {
    const struct {
        const char* typed;
        const char* text;
    } cases[] = {
        {"cq de dl1abc", "CQ DE DL1ABC"},
        {"  tnx \t fer\n\ncall  ", "TNX FER CALL"},
        {"73 <sk> <ar>", "73 <SK> <AR>"},
        {"a+b=c?", "A+B=C?"},
    };
    for (const auto& c : cases) {
        DrillRecipe recipe = Recipe(DrillKind::Text);
        recipe.typed = c.typed;
        EXPECT_EQ(Make(recipe), c.text) << c.typed;
    }
}

// Refusals must match word for word: lessons 1 to 42, 1 to 100000 characters, 0.01 to 120 minutes
// with NaN refused, and 1 to 200 WPM.
TEST(DrillTest, WhatCannotBeMadeIsRefusedWithTheReason) {
    const auto withLesson = [](int lesson) {
        DrillRecipe recipe = Recipe(DrillKind::Koch);
        recipe.lesson = lesson;
        return recipe;
    };
    const auto typed = [](DrillKind kind, const char* text) {
        DrillRecipe recipe = Recipe(kind);
        (kind == DrillKind::Text ? recipe.typed : recipe.weak) = text;
        return recipe;
    };
    const auto lasting = [](practice::DrillLength length) {
        DrillRecipe recipe = Recipe(DrillKind::Groups);
        recipe.length = length;
        return recipe;
    };
    const struct {
        DrillRecipe recipe;
        const char* refusal;
    } cases[] = {
        {withLesson(0), "lesson 0 is not one of the Koch lessons 1 to 42"},
        {withLesson(43), "lesson 43 is not one of the Koch lessons 1 to 42"},
        {typed(DrillKind::Text, "caf\xC3\xA9 #1 & #2"),
         "these characters have no Morse code: \xC3\xA9 # &"},
        {typed(DrillKind::Text, "a < b\x01"), "these characters have no Morse code: < U+0001"},
        {typed(DrillKind::Text, " \t\n"), "the text holds nothing to key"},
        {typed(DrillKind::Weakest, ""), "the weakest characters: the text holds nothing to key"},
        {typed(DrillKind::Weakest, "Q%"),
         "the weakest characters: these characters have no Morse code: %"},
        {lasting({.characters = 0}), "a drill is 1 to 100000 characters long"},
        {lasting({.characters = 100'001}), "a drill is 1 to 100000 characters long"},
        {lasting({.minutes = 121}), "a drill lasts 0.01 to 120 minutes"},
        {lasting({.minutes = -1}), "a drill lasts 0.01 to 120 minutes"},
        {lasting({.minutes = 0.001}), "a drill lasts 0.01 to 120 minutes"},
        {lasting({.minutes = std::nan("")}), "a drill lasts 0.01 to 120 minutes"},
        {lasting({.minutes = 1, .wpm = 0}), "the speed is 1 to 200 WPM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Refusal(c.recipe), c.refusal);
}

} // namespace
