// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/Drill.h"
#include "practice/SeededRandom.h"

#include <string>
#include <vector>

// The pieces drills are made of, one drawn at a time: a group, a call sign,
// a phrase, an over.
namespace practice {

// Five characters of a Koch lesson (kFirstKochLesson to kLastKochLesson).
std::string KochGroup(SeededRandom& random, int lesson);
std::string RandomGroup(SeededRandom& random, GroupCharacters characters);
// Five characters, most of them from weakest (not empty), the rest letters
// and figures, so the weak ones are heard among others.
std::string WeightedGroup(SeededRandom& random, const std::vector<std::string>& weakest);
std::string CallSign(SeededRandom& random);
// A Q code or another of the operator's abbreviations.
std::string Shorthand(SeededRandom& random);
// Five figures, a signal report or a serial number.
std::string NumberGroup(SeededRandom& random);
// A phrase of a contact that holds a procedure sign.
std::string ProsignPhrase(SeededRandom& random);

// A contact: a CQ, its answer and the overs that follow, one at a time;
// after the last, a new contact between new stations.
class Contact {
public:
    std::string NextOver(SeededRandom& random);

private:
    struct Station {
        std::string call, name, town;
    };
    Station caller_, answerer_;
    std::size_t over_ = 0;
};

} // namespace practice
