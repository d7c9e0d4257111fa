// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// What scoring an attempt against its text costs as it grows: texts of
// about 10^2 to 10^5 log lines keyed whole by the hand model (10 % jitter, a
// slow drift), each scored against the text it keys, best of a few runs.
//
// Prints, per size, the log's lines, the text's characters, the time to
// score and the time per line, the accuracy and the errors named (a hand at
// 10 % jitter keys next to none), then the processor time of the whole run.
#include "Figures.h"
#include "support/HandModel.h"

#include "log/TextLog.h"
#include "practice/Scorer.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kParagraph =
    "CQ CQ DE K3TWV K3TWV K <BT> UR RST 579 579 NAME ARI QTH ESPOO <BT> HW? <AR> KN "
    "THE WIND CAME UP FROM THE SOUTH BEFORE DAWN AND THE MAST SANG ALL MORNING "
    "5NN 0143 TU QRL? QRZ? 73 <SK> ";

// Whole words of the paragraph, over and over, until the text has at
// least so many characters.
std::string TextOf(std::size_t characters) {
    std::string text;
    const std::string paragraph = kParagraph;
    for (std::size_t at = 0; text.size() < characters;) {
        const std::size_t end = paragraph.find(' ', at);
        text += paragraph.substr(at, end - at) + " ";
        at = end + 1 >= paragraph.size() ? 0 : end + 1;
    }
    text.pop_back();
    return text;
}

std::size_t LinesOf(const std::string& log) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n'));
}

} // namespace

int main() {
    const double cpuBefore = ProcessCpuSeconds();
    testing_support::Hand hand;
    hand.wpm = 22;
    hand.jitter = 0.10;
    hand.drift = testing_support::Drift::Wave;

    std::printf("%9s | %10s | %9s | %11s | %8s | %6s\n", "lines", "characters", "score ms",
                "us per line", "accuracy", "errors");
    std::printf("----------+------------+-----------+-------------+----------+-------\n");
    for (std::size_t aboutLines = 100; aboutLines <= 100'000; aboutLines *= 10) {
        // About six log lines a character keyed, and a space after every
        // four or five characters.
        const std::string text = TextOf(aboutLines * 10 / 44);
        testing_support::Random random(0x73636f72);
        const std::string log = testing_support::KeyByHand(text, hand, random).log;
        const keylog::TextLog textLog(log);
        const int runs = aboutLines >= 100'000 ? 3 : 7;
        double best = 1e300;
        practice::Score score;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            score = practice::ScoreKeying(textLog, text);
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        const std::size_t lines = LinesOf(log);
        std::printf("%9zu | %10zu | %9.2f | %11.2f | %6.2f %% | %6zu\n", lines,
                    score.characters.size(), 1e3 * best, 1e6 * best / static_cast<double>(lines),
                    score.accuracyPct, score.errors.size());
    }
    std::printf("\nprocessor time of the whole run: %.2f s\n", ProcessCpuSeconds() - cpuBefore);
    return 0;
}
