// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace practice {

// What a drill practises.
enum class DrillKind {
    Koch,     // groups of five from a Koch lesson's characters, its newest more often
    Groups,   // groups of five letters, figures or both
    Words,    // common English words
    Calls,    // call signs, some portable or keyed from abroad
    Numbers,  // groups of figures, signal reports, serial numbers
    QCodes,   // Q codes and abbreviations
    Prosigns, // procedure signs where a contact sends them
    Qso,      // a short contact between two drawn call signs
    Weakest,  // groups of five leaning on the characters a sender keys worst
    Text,     // a text typed or pasted in
};

struct DrillKindName {
    DrillKind kind;
    std::string_view name; // on the command line and in settings
    std::string_view what; // for help
};
// Every kind, in the order help lists them.
std::span<const DrillKindName> DrillKinds();
std::string_view NameOf(DrillKind kind);
std::optional<DrillKind> DrillKindNamed(std::string_view name);

// Which characters random groups are drawn from.
enum class GroupCharacters { Letters, Figures, Both };
// By the names the command line and settings give them: "letters",
// "figures", "both".
std::optional<GroupCharacters> GroupCharactersNamed(std::string_view name);
std::string_view NameOf(GroupCharacters set);

// How long a drill is: at least so many characters keyed (a prosign is one,
// the spaces between words none), or as much as an ideal hand keys in so
// many minutes at a speed; whole groups, words, call signs or overs either way.
struct DrillLength {
    int characters = 100;
    double minutes = 0; // 0: by characters; otherwise the length in time, at wpm
    double wpm = 20;
};
inline constexpr int kMostDrillCharacters = 100'000;
// Any time above none, in a figure a person reads at a glance; a drill
// holds one group however short its time.
inline constexpr double kShortestDrillMinutes = 0.01;
// Longer than anyone practises at a stretch.
inline constexpr double kMostDrillMinutes = 120;
inline constexpr double kSlowestDrillWpm = 1;
inline constexpr double kFastestDrillWpm = 200;

// How a drill is made: the same recipe gives the same text on every machine.
struct DrillRecipe {
    DrillKind kind = DrillKind::Koch;
    int lesson = 1; // Koch
    GroupCharacters groupCharacters = GroupCharacters::Both;
    std::string weak;  // Weakest: the characters, as keyed ("QK1", "<AR> Y")
    std::string typed; // Text: the text as typed in
    std::uint64_t seed = 0;
    DrillLength length;
};

struct Drill {
    DrillRecipe recipe;
    // One line: upper case, one space between words, prosigns in angle
    // brackets; every symbol has a code, so it keys as written.
    std::string text;
};

// Makes the drill, or says in refusal why it cannot ("lesson 50 is not one
// of the Koch lessons 1 to 43", the characters of a text that have no code).
std::optional<Drill> MakeDrill(const DrillRecipe& recipe, std::string& refusal);

// A text as a drill keys it: upper case, blanks collapsed to one space,
// none at the ends; nullopt with refusal naming every character that has no
// Morse code.
std::optional<std::string> KeyableText(std::string_view text, std::string& refusal);

} // namespace practice
