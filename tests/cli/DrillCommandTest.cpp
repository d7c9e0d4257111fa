// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The drill tool as a user runs it: the drill asked for on one line, a
// seed to have it again, and a clear refusal of what it cannot make.
#include "cli/CommandLine.h"
#include "practice/Drill.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::RunTool;
using testing_support::ToolOutcome;

// Takes the arguments by value so that putting the "drill" subcommand in front leaves the caller's
// vector untouched, then runs the tool with them.
ToolOutcome RunDrill(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "drill");
    return RunTool(std::move(arguments));
}

// Builds the command line for failure messages, with each argument in single quotes so an empty or
// space-holding one stays visible: {"--seed", "7"} gives "drill '--seed' '7'".
std::string Shown(const std::vector<std::string>& arguments) {
    std::string shown = "drill";
    for (const std::string& argument : arguments)
        shown += " '" + argument + "'";
    return shown;
}

// Sets only the kind and the seed, and leaves every other field of the recipe at its default, so a
// case states just what its arguments change.
practice::DrillRecipe Recipe(practice::DrillKind kind, std::uint64_t seed) {
    practice::DrillRecipe recipe;
    recipe.kind = kind;
    recipe.seed = seed;
    return recipe;
}

// The tool's output is checked against the library itself: each command line is paired with the
// recipe it should mean, MakeDrill builds that drill directly, and the tool must print exactly its
// text followed by a newline.
TEST(DrillCommandTest, PrintsTheDrillAskedForOnOneLine) {
    using practice::DrillKind;
    // Copies the recipe, applies the change to the copy and returns it, so that each case in the
    // table below stays one expression.
    const auto with = [](practice::DrillRecipe recipe, auto change) {
        change(recipe);
        return recipe;
    };
    // One case uses the largest 64-bit seed, 2^64 - 1. The qso case gives --minutes without --wpm
    // and expects 20 wpm in its recipe. The text case has no seed, and its recipe keeps seed 0.
    const struct {
        std::vector<std::string> arguments;
        practice::DrillRecipe recipe;
    } cases[] = {
        {{"--kind", "koch", "--seed", "7"}, Recipe(DrillKind::Koch, 7)},
        {{"--kind", "koch", "--lesson", "20", "--length", "30", "--seed", "7"},
         with(Recipe(DrillKind::Koch, 7),
              [](auto& r) {
                  r.lesson = 20;
                  r.length.characters = 30;
              })},
        {{"--kind", "groups", "--set", "figures", "--seed", "18446744073709551615"},
         with(Recipe(DrillKind::Groups, 18446744073709551615u),
              [](auto& r) { r.groupCharacters = practice::GroupCharacters::Figures; })},
        {{"--kind", "words", "--minutes", "1.5", "--wpm", "13", "--seed", "2"},
         with(Recipe(DrillKind::Words, 2),
              [](auto& r) { r.length = {.minutes = 1.5, .wpm = 13}; })},
        {{"--kind", "qso", "--minutes", "2", "--seed", "3"},
         with(Recipe(DrillKind::Qso, 3), [](auto& r) { r.length = {.minutes = 2, .wpm = 20}; })},
        {{"--kind", "weakest", "--weak", "QK1<AR>", "--seed", "4"},
         with(Recipe(DrillKind::Weakest, 4), [](auto& r) { r.weak = "QK1<AR>"; })},
        {{"--kind", "text", "--text", " cq  de dl1abc <kn> "},
         with(Recipe(DrillKind::Text, 0), [](auto& r) { r.typed = " cq  de dl1abc <kn> "; })},
    };
    // The library must accept each recipe before the tool is run on it; if it refuses, the
    // assertion stops here and shows its refusal.
    for (const auto& c : cases) {
        std::string refusal;
        const auto drill = practice::MakeDrill(c.recipe, refusal);
        ASSERT_TRUE(drill) << refusal;
        const ToolOutcome outcome = RunDrill(c.arguments);
        EXPECT_EQ(outcome.status, 0) << Shown(c.arguments) << outcome.err;
        EXPECT_EQ(outcome.out, drill->text + "\n") << Shown(c.arguments);
        // A seed given, or a text, which takes none: nothing to tell.
        EXPECT_EQ(outcome.err, "") << Shown(c.arguments);
    }
}

// With no --seed given, the tool must report on standard error the seed it drew, and running again
// with that seed must give the same drill.
TEST(DrillCommandTest, WithoutASeedItSaysTheOneItTook) {
    for (const char* kind : {"groups", "calls"}) {
        const ToolOutcome drawn = RunDrill({"--kind", kind});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        // The earlier assertion needs err to start with "seed ", so err is not empty and back()
        // below is safe to call.
        ASSERT_EQ(drawn.err.rfind("seed ", 0), 0u) << drawn.err;
        ASSERT_EQ(drawn.err.back(), '\n');
        // Drops the five characters of "seed " and the final newline: "seed 42\n" has size 8, so
        // substr(5, 2) gives "42".
        const std::string seed = drawn.err.substr(5, drawn.err.size() - 6);
        const ToolOutcome again = RunDrill({"--kind", kind, "--seed", seed});
        EXPECT_EQ(again.out, drawn.out) << "seed " << seed;
    }
}

// Every refusal must exit with status 2, write nothing to standard output, and write one line to
// standard error that starts "tappolog: " and contains the case's message. Most messages are
// fragments; a few give the whole line.
TEST(DrillCommandTest, WhatItCannotMakeIsAUsageError) {
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--kind", "morse"},
         "tappolog: --kind morse: not a kind of drill; one of koch, groups, words, calls, "
         "numbers, qcodes, prosigns, qso, weakest, text\n"},
        {{}, "--kind is required"},
        {{"--kind", "koch", "--lesson", "0"}, "--lesson: 0 is not a number from 1 to 42"},
        {{"--kind", "koch", "--lesson", "43"}, "--lesson: 43 is not a number from 1 to 42"},
        {{"--kind", "koch", "--lesson", "nan"}, "--lesson: nan is not a number from 1 to 42"},
        {{"--kind", "groups", "--length", "0"}, "0 is not a number from 1 to 100000"},
        {{"--kind", "groups", "--minutes", "121"}, "121 is not a number from 0.01 to 120"},
        {{"--kind", "groups", "--minutes", "1", "--wpm", "inf"}, "inf is not a number from 1"},
        {{"--kind", "groups", "--length", "10", "--minutes", "1"}, "excludes --minutes"},
        {{"--kind", "groups", "--wpm", "20"}, "tappolog: --wpm is only for --minutes"},
        {{"--kind", "groups", "--seed", "-1"}, "a seed is a whole number from 0 to"},
        {{"--kind", "groups", "--seed", "18446744073709551616"},
         "a seed is a whole number from 0 to 18446744073709551615, not 18446744073709551616"},
        {{"--kind", "groups", "--seed", "+5"}, "a seed is a whole number"},
        {{"--kind", "groups", "--set", "vowels"},
         "tappolog: --set vowels: not letters, figures or both"},
        {{"--kind", "groups", "--lesson", "3"}, "tappolog: --lesson is only for --kind koch"},
        {{"--kind", "koch", "--set", "letters"}, "tappolog: --set is only for --kind groups"},
        {{"--kind", "calls", "--weak", "Q"}, "tappolog: --weak is only for --kind weakest"},
        {{"--kind", "words", "--text", "Q"}, "tappolog: --text is only for --kind text"},
        {{"--kind", "weakest"}, "tappolog: --kind weakest needs --weak CHARACTERS"},
        {{"--kind", "weakest", "--weak", "Q\xC3\x9C"},
         "tappolog: the weakest characters: these characters have no Morse code: \xC3\x9C\n"},
        {{"--kind", "text"}, "tappolog: --kind text needs --text TEXT"},
        {{"--kind", "text", "--text", "5 \xE2\x82\xAC & tax"},
         "tappolog: these characters have no Morse code: \xE2\x82\xAC &\n"},
        {{"--kind", "text", "--text", "  "}, "tappolog: the text holds nothing to key\n"},
        {{"--kind", "text", "--text", "cq", "--length", "5"}, "--kind text keys the text as it is"},
    };
    for (const auto& c : cases) {
        const ToolOutcome outcome = RunDrill(c.arguments);
        const std::string shown = Shown(c.arguments);
        EXPECT_EQ(outcome.status, 2) << shown;
        EXPECT_EQ(outcome.out, "") << shown;
        // find is used rather than equality, so a message may be any part of the line.
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << shown << ": " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("tappolog: ", 0), 0u) << shown << ": " << outcome.err;
        // The newline must be the only one and the last character. An empty err would also pass
        // here, since both sides are npos, but the check above rejects it.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << shown << ": " << outcome.err;
    }
}

// Takes the names and descriptions from DrillKinds() rather than a fixed list, so a kind the
// library adds fails here until help shows it as "name: what".
TEST(DrillCommandTest, HelpNamesEveryKind) {
    const ToolOutcome help = RunDrill({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const practice::DrillKindName& kind : practice::DrillKinds())
        EXPECT_NE(help.out.find(std::string(kind.name) + ": " + std::string(kind.what)),
                  std::string::npos)
            << kind.name;
}

} // namespace
