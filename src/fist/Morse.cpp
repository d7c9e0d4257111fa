// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Morse.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace fist {

namespace {

// Letters, figures and punctuation of ITU-R M.1677-1, then the procedure
// signs operators use (a prosign is its letters keyed without a gap).
const std::vector<MorseCode> kCodes = {
    {"A", ".-"},          {"B", "-..."},      {"C", "-.-."},     {"D", "-.."},
    {"E", "."},           {"F", "..-."},      {"G", "--."},      {"H", "...."},
    {"I", ".."},          {"J", ".---"},      {"K", "-.-"},      {"L", ".-.."},
    {"M", "--"},          {"N", "-."},        {"O", "---"},      {"P", ".--."},
    {"Q", "--.-"},        {"R", ".-."},       {"S", "..."},      {"T", "-"},
    {"U", "..-"},         {"V", "...-"},      {"W", ".--"},      {"X", "-..-"},
    {"Y", "-.--"},        {"Z", "--.."},      {"0", "-----"},    {"1", ".----"},
    {"2", "..---"},       {"3", "...--"},     {"4", "....-"},    {"5", "....."},
    {"6", "-...."},       {"7", "--..."},     {"8", "---.."},    {"9", "----."},
    {".", ".-.-.-"},      {",", "--..--"},    {":", "---..."},   {"?", "..--.."},
    {"'", ".----."},      {"-", "-....-"},    {"/", "-..-."},    {"(", "-.--."},
    {")", "-.--.-"},      {"\"", ".-..-."},   {"=", "-...-"},    {"+", ".-.-."},
    {"@", ".--.-."},      {"<SK>", "...-.-"}, {"<SN>", "...-."}, {"<SOS>", "...---..."},
    {"<HH>", "........"}, {"<CT>", "-.-.-"},  {"<AS>", ".-..."},
};

// Procedure signs that share a pattern with a character: operators send
// them far more often than the character, so that pattern reads as the
// prosign; the character still keys it.
const std::vector<MorseCode> kPreferred = {
    {"<AR>", ".-.-."},
    {"<BT>", "-...-"},
    {"<KN>", "-.--."},
};
// Other names operators give a pattern: they key it, and it reads as above.
const std::vector<MorseCode> kAliases = {
    {"<VE>", "...-."},
    {"<KA>", "-.-.-"},
    {"<BK>", "-...-.-"},
};

// Two lookups built from the tables above: textOf gives the text a pattern reads as, and patternOf
// gives the pattern a text keys, with the text in upper case.
struct Tables {
    std::unordered_map<std::string, std::string> textOf;
    std::unordered_map<std::string, std::string> patternOf;
};

// Built once, on the first call. The order of the three loops matters: kCodes fills both maps,
// then kPreferred overwrites textOf for its patterns. patternOf only adds, so ".-.-." reads as
// "<AR>" while both "+" and "<AR>" still key it.
const Tables& TheTables() {
    static const Tables tables = [] {
        Tables t;
        for (const MorseCode& code : kCodes) {
            t.textOf.emplace(code.pattern, code.text);
            t.patternOf.emplace(code.text, code.pattern);
        }
        for (const MorseCode& code : kPreferred) {
            t.textOf[code.pattern] = code.text;
            t.patternOf.emplace(code.text, code.pattern);
        }
        for (const MorseCode& code : kAliases) {
            t.textOf.emplace(code.pattern, code.text); // only where no character has it
            t.patternOf.emplace(code.text, code.pattern);
        }
        return t;
    }();
    return tables;
}

// Each byte goes through unsigned char before toupper, since a negative char value would be
// outside what toupper accepts.
std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace

// Taken from textOf, so each pattern appears once with the text it reads as. It is sorted by
// pattern because the map's order is unspecified. In that order '-' comes before '.', so "-"
// precedes ".".
const std::vector<MorseCode>& MorseCodes() {
    static const std::vector<MorseCode> codes = [] {
        std::vector<MorseCode> all;
        for (const auto& [pattern, text] : TheTables().textOf)
            all.push_back({text, pattern});
        std::sort(all.begin(), all.end(),
                  [](const MorseCode& a, const MorseCode& b) { return a.pattern < b.pattern; });
        return all;
    }();
    return codes;
}

// The returned view points into the static table, so it stays valid after the call.
std::string_view TextOf(std::string_view pattern) {
    const auto& table = TheTables().textOf;
    const auto it = table.find(std::string(pattern));
    return it == table.end() ? std::string_view("*") : std::string_view(it->second);
}

// Upper-casing the text lets "a" and "<ar>" find "A" and "<AR>".
std::string_view PatternOf(std::string_view text) {
    const auto& table = TheTables().patternOf;
    const auto it = table.find(Upper(text));
    return it == table.end() ? std::string_view() : std::string_view(it->second);
}

// A blank sets gap only once a symbol has been kept, and the " " is written only before the next
// kept symbol. So leading and trailing blanks give nothing, and a run of blanks gives one " ". For
// example, "  ab  <kn>x " gives "A", "B", " ", "<KN>", "X".
std::vector<std::string> KeyedSymbols(std::string_view text) {
    std::vector<std::string> symbols;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            gap = !symbols.empty();
            continue;
        }
        std::string symbol(1, c);
        if (c == '<') {
            // A bracketed name counts as one symbol only if it has a pattern. "<XY>" gives "X" and
            // "Y", since "<" and ">" alone have no code and are skipped.
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos &&
                !PatternOf(text.substr(i, close - i + 1)).empty()) {
                symbol = Upper(text.substr(i, close - i + 1));
                i = close;
            }
        }
        // A skipped character leaves gap as it was. So "a # b" still puts a " " between "A" and
        // "B".
        if (PatternOf(symbol).empty())
            continue;
        if (gap)
            symbols.emplace_back(" ");
        gap = false;
        symbols.push_back(Upper(symbol));
    }
    return symbols;
}

} // namespace fist
