// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fist {

// The international Morse code (ITU-R M.1677-1): letters, figures,
// punctuation, and the common procedure signs written in angle brackets.
struct MorseCode {
    std::string text;    // "A", "7", "?", "<AR>"
    std::string pattern; // dits and dahs: ".-"
};

// Every pattern the decoder knows, with the text it reads as (a prosign
// where one shares its pattern with a character: "<AR>", not "+").
const std::vector<MorseCode>& MorseCodes();

// The text of a pattern ("*" when no code has it).
std::string_view TextOf(std::string_view pattern);
// The pattern of one character or prosign (upper or lower case); empty when
// there is none.
std::string_view PatternOf(std::string_view text);

// Splits a text into what is keyed: characters, prosigns in angle brackets as
// one symbol, and " " for each run of blanks between words. Characters
// without a code are skipped; an unclosed "<" is an ordinary character.
std::vector<std::string> KeyedSymbols(std::string_view text);

} // namespace fist
