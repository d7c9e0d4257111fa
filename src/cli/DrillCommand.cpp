// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/DrillCommand.h"

#include "cli/NumberOption.h"
#include "cli/Output.h"
#include "practice/DrillMaterial.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <iostream>
#include <limits>

namespace cli {

namespace {

// Appended to each usage refusal in RunDrill, so every such message ends by pointing at the drill
// subcommand's help.
constexpr const char* kSeeHelp = " (see tappolog drill --help)";

// A seed a person can type again: nine figures of the clock's microseconds,
// which a second run repeats only 1000 s to the microsecond later.
constexpr std::uint64_t kClockSeedModulus = 1'000'000'000;

// Microseconds since the epoch, taken modulo a billion, give at most nine figures:
// 1'700'000'000'123'456 µs becomes seed 123456.
std::uint64_t SeedFromClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
               std::chrono::duration_cast<std::chrono::microseconds>(now).count()) %
           kClockSeedModulus;
}

// A seed in figures alone, as from_chars reads it: the option parser would
// take -1, or a number past the largest, as the largest seed, which is not
// the drill that was asked for.
std::optional<std::uint64_t> SeedOf(const std::string& text) {
    // from_chars takes no sign and stops at the first non-figure, so the checks below demand that
    // it consumed the whole text without error. "12x" stops at 'x', "-1" is invalid_argument, and
    // 18446744073709551616 is result_out_of_range; all three give nullopt.
    std::uint64_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return seed;
}

// A validator returns an empty string to accept and a message to refuse; "SEED" is the name shown
// for the value in --help.
const CLI::Validator kSeed(
    [](std::string& value) {
        if (!SeedOf(value))
            return "a seed is a whole number from 0 to " +
                   std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not " + value;
        return std::string();
    },
    "SEED");

// Built from DrillKinds, so each kind appears in --help on its own indented line with its
// description, in the order DrillKinds gives them.
std::string KindsHelp() {
    std::string help = "What to practise:";
    for (const practice::DrillKindName& kind : practice::DrillKinds())
        help += "\n  " + std::string(kind.name) + ": " + std::string(kind.what);
    return help;
}

// An option given to a kind that has no use for it is a mistake worth
// saying, not one to pass over: the drill would not be what was meant.
struct OnlyFor {
    // Member pointer to the flag in DrillRequest that records whether the option was given;
    // RunDrill reads it as request.*given.
    bool DrillRequest::*given;
    const char* option;
    practice::DrillKind kind;
};
// Each row pairs an option with the one kind that takes it; RunDrill refuses any row whose flag is
// set while another kind was asked for.
constexpr OnlyFor kKindOptions[] = {
    {&DrillRequest::lessonGiven, "--lesson", practice::DrillKind::Koch},
    {&DrillRequest::groupCharactersGiven, "--set", practice::DrillKind::Groups},
    {&DrillRequest::weakGiven, "--weak", practice::DrillKind::Weakest},
    {&DrillRequest::textGiven, "--text", practice::DrillKind::Text},
};

} // namespace

void AddDrillOptions(CLI::App& command, DrillRequest& request) {
    CLI::App* drill = &command;
    // The kind stays text here and is looked up in RunDrill, which can then list the known kinds
    // in its refusal.
    drill->add_option("--kind", request.kind, KindsHelp())->required()->type_name("KIND");
    drill
        ->add_option_function<int>(
            "--lesson",
            [&request](int lesson) {
                request.lesson = lesson;
                // The given flags are needed because a default value in DrillRequest cannot tell
                // an option left out from one given that same value.
                request.lessonGiven = true;
            },
            "Koch lesson: lesson N uses the first N + 1 characters (default 1)")
        ->check(FiniteRange(practice::kFirstKochLesson, practice::kLastKochLesson));
    drill->add_option_function<std::string>(
        "--set",
        [&request](const std::string& set) {
            request.groupCharacters = set;
            request.groupCharactersGiven = true;
        },
        "groups: letters, figures or both (default both)");
    // Kept so that --minutes can exclude it: giving both --length and --minutes makes parsing
    // fail.
    auto* length = drill
                       ->add_option_function<int>(
                           "--length",
                           [&request](int characters) {
                               request.length.characters = characters;
                               request.lengthGiven = true;
                           },
                           "At least this many characters (default 100)")
                       ->check(FiniteRange(1, practice::kMostDrillCharacters));
    drill
        ->add_option_function<double>(
            "--minutes",
            [&request](double minutes) {
                request.length.minutes = minutes;
                request.minutesGiven = true;
            },
            "Instead, as long as it takes to key in this many minutes at --wpm")
        ->check(FiniteRange(practice::kShortestDrillMinutes, practice::kMostDrillMinutes))
        ->excludes(length);
    drill
        ->add_option_function<double>(
            "--wpm",
            [&request](double wpm) {
                request.length.wpm = wpm;
                request.wpmGiven = true;
            },
            "The speed --minutes counts at (default 20)")
        ->check(FiniteRange(practice::kSlowestDrillWpm, practice::kFastestDrillWpm));
    // Taken as a string rather than an integer so that SeedOf, not the option parser, decides what
    // counts as a seed.
    drill
        ->add_option_function<std::string>(
            "--seed",
            [&request](const std::string& seed) {
                // kSeed has already refused any text SeedOf cannot read, so the fallback 0 is not
                // reached through parsing.
                request.seed = SeedOf(seed).value_or(0);
                request.seedGiven = true;
            },
            "The same seed gives the same drill (default: from the clock, said on standard error)")
        ->check(kSeed);
    drill->add_option_function<std::string>(
        "--weak",
        [&request](const std::string& weak) {
            request.weak = weak;
            request.weakGiven = true;
        },
        "weakest: the characters to practise, as analyze names them: \"QK1\"");
    drill->add_option_function<std::string>(
        "--text",
        [&request](const std::string& text) {
            request.text = text;
            request.textGiven = true;
        },
        "text: the text to key");
}

int RunDrill(const DrillRequest& request) {
    const std::optional<practice::DrillKind> kind = practice::DrillKindNamed(request.kind);
    // An unknown kind is refused before any other check, with every known kind listed,
    // comma-separated, in DrillKinds order.
    if (!kind) {
        std::string kinds;
        for (const practice::DrillKindName& known : practice::DrillKinds())
            kinds += (kinds.empty() ? "" : ", ") + std::string(known.name);
        return Fail(2, "--kind " + request.kind + ": not a kind of drill; one of " + kinds);
    }
    // This runs before the kind-specific requirements, so --kind koch --text hi is refused for
    // --text being only for the text kind.
    for (const OnlyFor& only : kKindOptions)
        if (request.*only.given && *kind != only.kind)
            return Fail(2, std::string(only.option) + " is only for --kind " +
                               std::string(practice::NameOf(only.kind)) + kSeeHelp);
    // The text kind refuses --length and --minutes alike; --wpm alone is caught by the next check.
    if (*kind == practice::DrillKind::Text && (request.lengthGiven || request.minutesGiven))
        return Fail(2, std::string("--kind text keys the text as it is: it takes no length") +
                           kSeeHelp);
    // The speed is only used to turn --minutes into a length, so --wpm without --minutes is
    // refused rather than ignored.
    if (request.wpmGiven && !request.minutesGiven)
        return Fail(2, std::string("--wpm is only for --minutes") + kSeeHelp);
    if (*kind == practice::DrillKind::Weakest && !request.weakGiven)
        return Fail(2, std::string("--kind weakest needs --weak CHARACTERS") + kSeeHelp);
    if (*kind == practice::DrillKind::Text && !request.textGiven)
        return Fail(2, std::string("--kind text needs --text TEXT") + kSeeHelp);
    // Checked for every kind, including the default "both" when --set was not given; only the
    // groups kind can have a non-default value here.
    const std::optional<practice::GroupCharacters> groupCharacters =
        practice::GroupCharactersNamed(request.groupCharacters);
    if (!groupCharacters)
        return Fail(2, "--set " + request.groupCharacters + ": not letters, figures or both" +
                           kSeeHelp);

    practice::DrillRecipe recipe;
    recipe.kind = *kind;
    recipe.lesson = request.lesson;
    recipe.groupCharacters = *groupCharacters;
    recipe.weak = request.weak;
    recipe.typed = request.text;
    recipe.length = request.length;
    // Whether a seed was given decides, not its value, so an explicit --seed 0 is kept rather than
    // replaced by the clock.
    recipe.seed = request.seedGiven ? request.seed : SeedFromClock();
    std::string refusal;
    // When MakeDrill returns nothing, the refusal it filled in becomes the message, with status 2.
    const std::optional<practice::Drill> drill = practice::MakeDrill(recipe, refusal);
    if (!drill)
        return Fail(2, refusal);
    // The drawn seed goes to standard error, keeping standard output to the drill text alone; it
    // is not said for the text kind.
    if (!request.seedGiven && *kind != practice::DrillKind::Text)
        std::cerr << "seed " << recipe.seed << '\n';
    std::cout << drill->text << '\n';
    return FinishOutput(0);
}

} // namespace cli
