// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/DrillMaterial.h"

#include "fist/LexiconWords.h"

#include <cctype>
#include <sstream>

namespace practice {

namespace {

// The tables are constexpr arrays that the accessors below return as spans, so callers read them
// without copying.
constexpr std::string_view kCallPrefixes[] = {
    "DL", "DK", "DJ", "DO", "G",  "M",  "F",  "I",  "IK", "EA", "EC", "CT", "ON", "PA", "OZ",
    "SM", "LA", "OH", "ES", "YL", "LY", "SP", "OK", "OM", "HA", "S5", "9A", "YO", "LZ", "SV",
    "OE", "EI", "GM", "UA", "UR", "4X", "K",  "W",  "N",  "AA", "KD", "VE", "XE", "PY", "LU",
    "CE", "CX", "ZS", "JA", "JH", "HL", "VK", "ZL", "VU", "BY", "9V", "DU", "YB", "TA", "A6"};

constexpr std::string_view kPortableSuffixes[] = {"P", "M", "QRP"};

constexpr std::string_view kOperatorNames[] = {
    "ANNA", "BOB",  "CARL", "DAN",  "EVA",   "FRED", "GUS", "HANS", "IDA",  "JIM",
    "KARL", "LARS", "MIKE", "NINA", "OLE",   "PAUL", "ROY", "SAM",  "TOM",  "UWE",
    "VERA", "WALT", "YURI", "ZOE",  "PIERO", "JOSE", "KEN", "LIV",  "MATS", "RITA"};

constexpr std::string_view kTowns[] = {"BERLIN", "HAMBURG", "LYON",   "ROMA",   "MADRID", "LISBON",
                                       "OSLO",   "BERN",    "WIEN",   "PRAHA",  "RIGA",   "TALLINN",
                                       "DUBLIN", "YORK",    "BOSTON", "DENVER", "OTTAWA", "LIMA",
                                       "PERTH",  "TOKYO",   "OSAKA",  "DURBAN", "ESSEN",  "KIEL"};

// Splits on any whitespace, so no word holds a blank or is empty; an empty list gives no words.
std::vector<std::string> Words(const char* list) {
    std::vector<std::string> words;
    std::istringstream in(list);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// A Q code is Q and two letters.
bool IsQCode(const std::string& word) {
    // Exactly three characters, Q and then two letters: "QTH" passes, "QRP?" and "Q5" do not.
    return word.size() == 3 && word[0] == 'Q' &&
           std::isalpha(static_cast<unsigned char>(word[1])) &&
           std::isalpha(static_cast<unsigned char>(word[2]));
}

} // namespace

std::span<const std::string_view> CallPrefixes() {
    return kCallPrefixes;
}
std::span<const std::string_view> PortableSuffixes() {
    return kPortableSuffixes;
}
std::span<const std::string_view> OperatorNames() {
    return kOperatorNames;
}
std::span<const std::string_view> Towns() {
    return kTowns;
}

const std::vector<std::string>& CommonWords() {
    // Built on the first call and reused after; C++ makes that first initialisation run once even
    // when threads race to it.
    static const std::vector<std::string> words = Words(fist::kCommonEnglishWords);
    return words;
}

const std::vector<std::string>& QCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> codes = Words(fist::kOperatorShorthand);
        // Only the Q codes of the shorthand list remain.
        std::erase_if(codes, [](const std::string& word) { return !IsQCode(word); });
        return codes;
    }();
    return codes;
}

const std::vector<std::string>& Abbreviations() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> words = Words(fist::kOperatorShorthand);
        // Removes the Q codes and the bracketed procedure signs; front always has a character,
        // since extraction never yields an empty word.
        std::erase_if(words,
                      [](const std::string& word) { return IsQCode(word) || word.front() == '<'; });
        return words;
    }();
    return words;
}

} // namespace practice
