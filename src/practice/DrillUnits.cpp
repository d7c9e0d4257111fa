// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/DrillUnits.h"

#include "practice/DrillMaterial.h"

#include <iterator>
#include <string_view>
#include <utility>

namespace practice {

namespace {

// Operators send code in groups of five.
constexpr int kGroupSize = 5;
// A lesson's newest character is drawn this often on its own, besides its
// share of the rest, so the ear learns it while the older ones stay fresh.
constexpr double kNewestShare = 0.3;
// Most of a weakest-characters group practises them; the rest keeps them
// among the others, as they come in real text.
constexpr double kWeakShare = 0.6;
// Q codes are a small part of the shorthand the lexicon knows, and the
// larger part of what a learner of it has to learn.
constexpr double kQCodeShare = 0.5;
// A call sign is now and then keyed away from home.
constexpr double kPortableChance = 0.1;
constexpr double kAbroadChance = 0.05;
constexpr int kMostLettersAfterFigure = 3;
// Signal reports as a contact gives them: readability 3 to 5, strength 4
// to 9, a clean tone; serial numbers as a contest's first thousand.
constexpr int kLowestReadability = 3, kHighestReadability = 5;
constexpr int kLowestStrength = 4, kHighestStrength = 9;
constexpr int kCleanTone = 9;
constexpr int kLastSerial = 999;

char CharacterOf(SeededRandom& random, std::string_view characters) {
    return characters[static_cast<std::size_t>(
        random.Integer(0, static_cast<int>(characters.size()) - 1))];
}

std::string Figures(SeededRandom& random, int count) {
    std::string figures;
    for (int i = 0; i < count; ++i)
        figures += CharacterOf(random, kFigures);
    return figures;
}

std::string Report(SeededRandom& random) {
    return std::to_string(random.Integer(kLowestReadability, kHighestReadability)) +
           std::to_string(random.Integer(kLowestStrength, kHighestStrength)) +
           std::to_string(kCleanTone);
}

// A template's fields ({A} and the like) filled in.
std::string Filled(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        bool replaced = false;
        for (const auto& [field, value] : fields)
            if (pattern.substr(i, field.size()) == field) {
                text += value;
                i += field.size() - 1;
                replaced = true;
                break;
            }
        if (!replaced)
            text += pattern[i];
    }
    return text;
}

} // namespace

std::string KochGroup(SeededRandom& random, int lesson) {
    const auto characters = std::span(kKochOrder).first(static_cast<std::size_t>(lesson) + 1);
    std::string group;
    for (int i = 0; i < kGroupSize; ++i)
        group += random.Chance(kNewestShare) ? characters.back() : random.Pick(characters);
    return group;
}

std::string RandomGroup(SeededRandom& random, GroupCharacters characters) {
    const std::string both = std::string(kLetters) + std::string(kFigures);
    const std::string_view from = characters == GroupCharacters::Letters   ? kLetters
                                  : characters == GroupCharacters::Figures ? kFigures
                                                                           : both;
    std::string group;
    for (int i = 0; i < kGroupSize; ++i)
        group += CharacterOf(random, from);
    return group;
}

std::string WeightedGroup(SeededRandom& random, const std::vector<std::string>& weakest) {
    const std::string others = std::string(kLetters) + std::string(kFigures);
    std::string group;
    for (int i = 0; i < kGroupSize; ++i) {
        if (random.Chance(kWeakShare))
            group += random.Pick(weakest);
        else
            group += CharacterOf(random, others);
    }
    return group;
}

std::string CallSign(SeededRandom& random) {
    std::string call = std::string(random.Pick(CallPrefixes())) + Figures(random, 1);
    const int letters = random.Integer(1, kMostLettersAfterFigure);
    for (int i = 0; i < letters; ++i)
        call += CharacterOf(random, kLetters);
    if (random.Chance(kPortableChance))
        call += "/" + std::string(random.Pick(PortableSuffixes()));
    else if (random.Chance(kAbroadChance))
        call = std::string(random.Pick(CallPrefixes())) + "/" + call;
    return call;
}

std::string Shorthand(SeededRandom& random) {
    return random.Chance(kQCodeShare) ? random.Pick(QCodes()) : random.Pick(Abbreviations());
}

std::string NumberGroup(SeededRandom& random) {
    switch (random.Integer(0, 2)) {
    case 0:
        return Figures(random, kGroupSize);
    case 1:
        return Report(random);
    default: {
        // Contest serials keep their leading zeros: 007.
        std::string serial = std::to_string(random.Integer(1, kLastSerial));
        return std::string(3 - serial.size(), '0') + serial;
    }
    }
}

std::string ProsignPhrase(SeededRandom& random) {
    static constexpr std::string_view kPhrases[] = {
        "{B} DE {A} <KN>",
        "UR RST {R} <BT> NAME {N} <BT> QTH {T} <BT> HW? <AR> {B} DE {A} <KN>",
        "TNX FER QSO <BT> 73 <SK>",
        "{B} <AS> QRX 2 MIN",
        "CQ CQ DE {A} {A} <AR> K",
        "QRL? <AR>",
        "R R <BT> WX HR FB <BT>",
        "73 ES GL {N} <AR> {B} DE {A} <SK>",
    };
    const std::string a = CallSign(random), b = CallSign(random);
    const std::string report = Report(random);
    const std::string_view name = random.Pick(OperatorNames());
    const std::string_view town = random.Pick(Towns());
    return Filled(random.Pick(kPhrases),
                  {{"{A}", a}, {"{B}", b}, {"{R}", report}, {"{N}", name}, {"{T}", town}});
}

std::string Contact::NextOver(SeededRandom& random) {
    // {A} calls and {B} answers; a field ending in A or B is that
    // station's: the report it gives, its name, its town.
    static constexpr std::string_view kOvers[] = {
        "CQ CQ CQ DE {A} {A} {A} K",
        "{A} DE {B} {B} K",
        "{B} DE {A} GM TNX FER CALL <BT> UR RST {RA} {RA} <BT> NAME {NA} {NA} <BT> QTH {TA} "
        "{TA} <BT> HW? <AR> {B} DE {A} <KN>",
        "{A} DE {B} R TNX {NA} <BT> UR RST {RB} <BT> NAME {NB} <BT> QTH {TB} <BT> 73 ES GL <AR> "
        "{A} DE {B} <KN>",
        "{B} DE {A} R TNX {NB} 73 CUL <SK> E E",
    };
    if (over_ == 0) {
        caller_ = {CallSign(random), std::string(random.Pick(OperatorNames())),
                   std::string(random.Pick(Towns()))};
        answerer_ = {CallSign(random), std::string(random.Pick(OperatorNames())),
                     std::string(random.Pick(Towns()))};
    }
    const std::string reportA = Report(random), reportB = Report(random);
    const std::string over = Filled(kOvers[over_], {{"{A}", caller_.call},
                                                    {"{B}", answerer_.call},
                                                    {"{RA}", reportA},
                                                    {"{RB}", reportB},
                                                    {"{NA}", caller_.name},
                                                    {"{NB}", answerer_.name},
                                                    {"{TA}", caller_.town},
                                                    {"{TB}", answerer_.town}});
    over_ = (over_ + 1) % std::size(kOvers);
    return over;
}

} // namespace practice
