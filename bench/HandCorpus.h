// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// What the benches that key a corpus by hand share: the corpus sets and
// their seeds, the texts of a set, the seeded streams drawn from a set's
// seed, and the hand each text is keyed with. One home, so that the
// decoder's figures and the scorer's come from the same hands.
#include "ErrorRate.h"
#include "support/HandModel.h"

#include "fist/Morse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

struct CorpusSet {
    const char* name;
    const char* file;
    std::array<std::uint64_t, 3> seeds; // each text is keyed once per seed
};

// "tuning" is the set a decoder or scorer may be tuned on; "report" is the
// set whose figures are quoted, which nobody tunes on.
inline const CorpusSet kSets[] = {
    {"tuning", "tuning.txt", {0x7475'6e65, 0x7475'6e66, 0x7475'6e67}},
    {"report", "report.txt", {0x7265'706f, 0x7265'7070, 0x7265'7071}},
};

constexpr double kBounceChance = 0.03;
constexpr double kFarnsworthShare = 0.3;

// Seeds for independent streams from one set seed (splitmix64).
inline std::uint64_t Mix(std::uint64_t seed, std::uint64_t a, std::uint64_t b) {
    std::uint64_t z = seed + 0x9e37'79b9'7f4a'7c15ULL * (a * 0x1'0000'0001ULL + b + 1);
    z = (z ^ (z >> 30)) * 0xbf58'476d'1ce4'e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d0'49bb'1331'11ebULL;
    return z ^ (z >> 31);
}

inline std::vector<std::string> ReadTexts(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            texts.push_back(line);
    }
    return texts;
}

// A corpus line must key as written and read back as written: a character
// without a code, or one that reads as a prosign ("+" is <AR>), would count
// against every decoder.
inline bool KeysAsWritten(const std::string& text) {
    const std::vector<std::string> keyed = fist::KeyedSymbols(text);
    if (keyed != Symbols(text))
        return false;
    return std::all_of(keyed.begin(), keyed.end(), [](const std::string& symbol) {
        return symbol == " " || fist::TextOf(fist::PatternOf(symbol)) == symbol;
    });
}

// The set a benchmark is asked for and its texts, every one checked to key
// as written. Returns 0, or the status to exit with after saying why on
// standard error: 2 for a set that does not exist (usage is printed), 1 for
// a corpus that is empty or holds a line that does not key as written.
struct LoadedSet {
    const CorpusSet* set = nullptr;
    std::vector<std::string> texts;
};
inline int LoadSet(std::string_view name, const std::string& usage, LoadedSet& loaded) {
    loaded = {};
    for (const CorpusSet& candidate : kSets) {
        if (name == candidate.name)
            loaded.set = &candidate;
    }
    if (!loaded.set) {
        std::fprintf(stderr, "usage: %s\n", usage.c_str());
        return 2;
    }
    const std::string path = std::string(TAPPOLOG_CORPUS_DIR) + "/" + loaded.set->file;
    loaded.texts = ReadTexts(path);
    if (loaded.texts.empty()) {
        std::fprintf(stderr, "no texts in %s\n", path.c_str());
        return 1;
    }
    for (const std::string& text : loaded.texts) {
        if (!KeysAsWritten(text)) {
            std::fprintf(stderr, "%s: this line does not key as written:\n%s\n", path.c_str(),
                         text.c_str());
            return 1;
        }
    }
    return 0;
}

// The hand of one text and seed, the same in every condition.
inline testing_support::Hand DrawHand(testing_support::Random& random) {
    testing_support::Hand hand;
    hand.wpm = random.Uniform(12, 30);
    if (hand.wpm >= 15 && random.Chance(kFarnsworthShare))
        hand.farnsworthWpm = hand.wpm * random.Uniform(0.5, 0.8);
    hand.weightPct = random.Uniform(40, 60);
    hand.dahDitRatio = random.Uniform(2.5, 4);
    const testing_support::Drift drifts[] = {testing_support::Drift::SlowingDown,
                                             testing_support::Drift::SpeedingUp,
                                             testing_support::Drift::Wave};
    hand.drift = drifts[random.Integer(0, 2)];
    hand.wavePhase = random.Uniform(0, 2 * std::numbers::pi);
    hand.bounceChance = kBounceChance;
    return hand;
}

} // namespace bench
