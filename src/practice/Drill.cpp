// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/Drill.h"

#include "fist/Morse.h"
#include "fist/MorseTiming.h"
#include "fist/Synthesis.h"
#include "practice/DrillMaterial.h"
#include "practice/DrillUnits.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <utility>

namespace practice {

namespace {

// The order here is the order DrillKinds returns; DrillKindNamed and NameOf search this table,
// matching names exactly, case included.
constexpr DrillKindName kKinds[] = {
    {DrillKind::Koch, "koch", "groups of five from a Koch lesson, its newest character more often"},
    {DrillKind::Groups, "groups", "random groups of five letters, figures or both"},
    {DrillKind::Words, "words", "common English words"},
    {DrillKind::Calls, "calls", "call signs"},
    {DrillKind::Numbers, "numbers", "groups of figures, signal reports and serial numbers"},
    {DrillKind::QCodes, "qcodes", "Q codes and the operator's abbreviations"},
    {DrillKind::Prosigns, "prosigns", "procedure signs where a contact sends them"},
    {DrillKind::Qso, "qso", "a short contact between two call signs"},
    {DrillKind::Weakest, "weakest", "groups of five leaning on the characters given"},
    {DrillKind::Text, "text", "the text given, as it is"},
};

// Counts every keyed symbol but the word spaces, so a prosign that KeyedSymbols yields as one
// symbol counts as one character.
int KeyedCharacters(std::string_view text) {
    const auto symbols = fist::KeyedSymbols(text);
    return static_cast<int>(std::count_if(symbols.begin(), symbols.end(),
                                          [](const std::string& s) { return s != " "; }));
}

// Whole units, one space apart, until the text is long enough; never none,
// so even a length shorter than one unit gives something to key.
std::string Assemble(const DrillLength& length, const std::function<std::string()>& nextUnit) {
    fist::SynthesisOptions keying;
    keying.wpm = length.wpm;
    // A nonzero minutes chooses length by time, and then characters is ignored.
    const bool byTime = length.minutes != 0;
    const double mostMs = length.minutes * fist::timing::kMsPerMinute;
    // Units join at a word space, so their lengths add without keying the
    // whole text again for each; the space is as long as the keying makes it.
    const double wordSpaceMs =
        fist::SynthesizedLengthMs("E E", keying) - 2 * fist::SynthesizedLengthMs("E", keying);
    std::string text;
    int characters = 0;
    double ms = 0;
    for (;;) {
        const std::string unit = nextUnit();
        if (byTime) {
            const double unitMs = fist::SynthesizedLengthMs(unit, keying);
            // The first unit is always taken, so the drill is never empty however short its time.
            const double total = text.empty() ? unitMs : ms + wordSpaceMs + unitMs;
            // Stops before a unit that would run over: with 600 ms allowed, 500 ms so far, a 140
            // ms word space and a 100 ms unit, the total of 740 exceeds 600 and the text ends as
            // it stands.
            if (!text.empty() && total > mostMs)
                break;
            ms = total;
        }
        if (!text.empty())
            text += ' ';
        text += unit;
        characters += KeyedCharacters(unit);
        // By characters the unit that reaches the count is kept whole, so the count can overshoot:
        // asking for 12 with groups of five gives three groups, 15 characters.
        if (!byTime && characters >= length.characters)
            break;
    }
    return text;
}

std::string Number(double value) {
    char text[32];
    // %g keeps the bounds short in messages, 0.01 as "0.01" and 120 as "120".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Why the length cannot be had, or empty.
std::string LengthRefusal(const DrillLength& length) {
    // Written as negated ranges so a NaN minutes or speed fails too, since every comparison with
    // NaN is false. Speed is checked only by time, because a length in characters does not use it.
    // An empty result means acceptable.
    if (length.minutes != 0) {
        if (!(length.minutes >= kShortestDrillMinutes && length.minutes <= kMostDrillMinutes))
            return "a drill lasts " + Number(kShortestDrillMinutes) + " to " +
                   Number(kMostDrillMinutes) + " minutes";
        if (!(length.wpm >= kSlowestDrillWpm && length.wpm <= kFastestDrillWpm))
            return "the speed is " + Number(kSlowestDrillWpm) + " to " + Number(kFastestDrillWpm) +
                   " WPM";
        return {};
    }
    if (length.characters < 1 || length.characters > kMostDrillCharacters)
        return "a drill is 1 to " + std::to_string(kMostDrillCharacters) + " characters long";
    return {};
}

// The symbols of a text that keys, each once, in the order given.
std::vector<std::string> DistinctSymbols(std::string_view keyable) {
    // The linear search keeps each symbol's first appearance and drops word spaces: "QK1Q" gives
    // Q, K, 1.
    std::vector<std::string> symbols;
    for (std::string& symbol : fist::KeyedSymbols(keyable))
        if (symbol != " " && std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
            symbols.push_back(std::move(symbol));
    return symbols;
}

// The characters of a text that fist::KeyedSymbols would pass over, each
// once: a character beyond ASCII whole, a control character as U+00XX.
std::vector<std::string> WithoutCode(std::string_view text) {
    std::vector<std::string> unknown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Blanks are never reported; KeyableText collapses them.
        if (std::isspace(c))
            continue;
        std::string character(1, static_cast<char>(c));
        // A '<' that opens a bracketed sign with a pattern is skipped up to its '>'; otherwise the
        // '<' alone is judged as a character.
        if (c == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos &&
                !fist::PatternOf(text.substr(i, close - i + 1)).empty()) {
                i = close;
                continue;
            }
        } else if (c >= 0x80) {
            // Continuation bytes (10xxxxxx) are gathered onto their lead byte, so a multibyte
            // UTF-8 character is reported whole rather than byte by byte.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                character += text[++i];
        } else if (!std::isprint(c)) {
            char code[8];
            // A control character is shown by its code, the byte 0x07 as "U+0007", since it cannot
            // be printed.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            character = code;
        }
        // Each codeless character is listed once, in the order first met.
        if (fist::PatternOf(character).empty() &&
            std::find(unknown.begin(), unknown.end(), character) == unknown.end())
            unknown.push_back(character);
    }
    return unknown;
}

} // namespace

std::span<const DrillKindName> DrillKinds() {
    return kKinds;
}

std::string_view NameOf(DrillKind kind) {
    for (const DrillKindName& k : kKinds)
        if (k.kind == kind)
            return k.name;
    // An empty name for a kind the table lacks.
    return {};
}

std::optional<DrillKind> DrillKindNamed(std::string_view name) {
    for (const DrillKindName& k : kKinds)
        if (k.name == name)
            return k.kind;
    return std::nullopt;
}

namespace {
// One table serves both lookups, so a set's name and the name that finds it cannot disagree.
constexpr std::pair<GroupCharacters, std::string_view> kGroupCharacterNames[] = {
    {GroupCharacters::Letters, "letters"},
    {GroupCharacters::Figures, "figures"},
    {GroupCharacters::Both, "both"},
};
} // namespace

std::optional<GroupCharacters> GroupCharactersNamed(std::string_view name) {
    for (const auto& [set, setName] : kGroupCharacterNames)
        if (setName == name)
            return set;
    return std::nullopt;
}

std::string_view NameOf(GroupCharacters set) {
    for (const auto& [named, name] : kGroupCharacterNames)
        if (named == set)
            return name;
    return {};
}

std::optional<std::string> KeyableText(std::string_view text, std::string& refusal) {
    // Every codeless character is collected before any keying, so one refusal names them all;
    // refusal is written only when nullopt is returned.
    const std::vector<std::string> unknown = WithoutCode(text);
    if (!unknown.empty()) {
        refusal = "these characters have no Morse code:";
        for (const std::string& character : unknown)
            refusal += " " + character;
        return std::nullopt;
    }
    std::string keyable;
    for (const std::string& symbol : fist::KeyedSymbols(text))
        keyable += symbol;
    // A text of nothing but blanks, or no text at all, ends up empty here.
    if (keyable.empty()) {
        refusal = "the text holds nothing to key";
        return std::nullopt;
    }
    return keyable;
}

std::optional<Drill> MakeDrill(const DrillRecipe& recipe, std::string& refusal) {
    // The length is checked first for every kind, Text included, although Text then ignores it.
    refusal = LengthRefusal(recipe.length);
    if (!refusal.empty())
        return std::nullopt;
    // The generators below take random by reference; they run only inside Assemble in this call,
    // while random still lives.
    SeededRandom random(recipe.seed);
    std::function<std::string()> nextUnit;
    switch (recipe.kind) {
    case DrillKind::Koch:
        if (recipe.lesson < kFirstKochLesson || recipe.lesson > kLastKochLesson) {
            refusal = "lesson " + std::to_string(recipe.lesson) +
                      " is not one of the Koch lessons " + std::to_string(kFirstKochLesson) +
                      " to " + std::to_string(kLastKochLesson);
            return std::nullopt;
        }
        nextUnit = [&random, lesson = recipe.lesson] {
            return KochGroup(random, lesson);
        };
        break;
    case DrillKind::Groups:
        nextUnit = [&random, set = recipe.groupCharacters] {
            return RandomGroup(random, set);
        };
        break;
    case DrillKind::Words:
        nextUnit = [&random] {
            return random.Pick(CommonWords());
        };
        break;
    case DrillKind::Calls:
        nextUnit = [&random] {
            return CallSign(random);
        };
        break;
    case DrillKind::Numbers:
        nextUnit = [&random] {
            return NumberGroup(random);
        };
        break;
    case DrillKind::QCodes:
        nextUnit = [&random] {
            return Shorthand(random);
        };
        break;
    case DrillKind::Prosigns:
        nextUnit = [&random] {
            return ProsignPhrase(random);
        };
        break;
    case DrillKind::Qso:
        // The contact is captured by value and the lambda is mutable, so one conversation moves on
        // from over to over.
        nextUnit = [&random, contact = Contact()]() mutable {
            return contact.NextOver(random);
        };
        break;
    case DrillKind::Weakest: {
        // On failure refusal already names the codeless characters; the prefix says they were in
        // the weakest list.
        const std::optional<std::string> weak = KeyableText(recipe.weak, refusal);
        if (!weak) {
            refusal = "the weakest characters: " + refusal;
            return std::nullopt;
        }
        // The distinct weak symbols are worked out once, when the generator is made, not for each
        // group.
        nextUnit = [&random, weakest = DistinctSymbols(*weak)] {
            return WeightedGroup(random, weakest);
        };
        break;
    }
    case DrillKind::Text: {
        std::optional<std::string> text = KeyableText(recipe.typed, refusal);
        if (!text)
            return std::nullopt;
        // The text is the drill as it stands: no length applies.
        return Drill{recipe, std::move(*text)};
    }
    }
    // Reached by every kind but Text and the refusals.
    return Drill{recipe, Assemble(recipe.length, nextUnit)};
}

} // namespace practice
