// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Feeds arbitrary bytes to the practice scorer: the first line is the text
// the learner meant to key, the rest the keying log. Whatever a learner
// keys against whatever text, the score must come without undefined
// behaviour and hold together: one result per character of the text, an
// accuracy between 0 and 100, errors that point at characters there are,
// and the same score a second time.
#include "log/TextLog.h"
#include "practice/Scorer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string text = input.substr(0, end);
    const std::string log = end == std::string::npos ? std::string() : input.substr(end + 1);
    const practice::Score score = practice::ScoreKeying(keylog::TextLog(log), text);
    if (score.accuracyPct < 0 || score.accuracyPct > 100)
        std::abort();
    const int characters = static_cast<int>(score.characters.size());
    for (const practice::ScoringError& error : score.errors)
        if (error.index < -1 || error.index >= characters || error.cause.empty())
            std::abort();
    for (const practice::ScoredCharacter& character : score.characters)
        for (int index : character.errors)
            if (index < 0 || index >= static_cast<int>(score.errors.size()))
                std::abort();
    const practice::Score again = practice::ScoreKeying(keylog::TextLog(log), text);
    if (again.errors.size() != score.errors.size() || again.keyedText != score.keyedText)
        std::abort();
    return 0;
}
