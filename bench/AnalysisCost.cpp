// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// What analysing a keying log costs as it grows: logs of 10^2 to 10^6 lines
// keyed by the hand model (10 % jitter, a slow drift), each indexed as a text
// log and analysed by the fist engine, best of a few runs.
//
// Prints, per size, the time to index the text, the time to analyse it and
// the analysis time per line, then the processor time of the whole run.
#include "Figures.h"
#include "HandKeyedLog.h"
#include "support/HandModel.h"

#include "fist/Analysis.h"
#include "log/TextLog.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kParagraph =
    "CQ CQ DE K3TWV K3TWV K <BT> UR RST 579 579 NAME ARI QTH ESPOO <BT> HW? <AR> KN "
    "THE WIND CAME UP FROM THE SOUTH BEFORE DAWN, AND THE MAST SANG ALL MORNING. "
    "5NN 0143 TU QRL? QRZ? 73 <SK> ";

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

} // namespace

int main() {
    constexpr std::size_t kLargest = 1'000'000;
    const double cpuBefore = ProcessCpuSeconds();

    // About six lines per character keyed: enough text for the largest log.
    std::string text;
    while (text.size() < kLargest / 4)
        text += kParagraph;
    testing_support::Hand hand;
    hand.wpm = 22;
    hand.jitter = 0.10;
    hand.drift = testing_support::Drift::Wave;
    testing_support::Random random(0x636f'7374);
    const std::string whole = testing_support::KeyByHand(text, hand, random).log;

    std::printf("%9s | %7s | %8s | %10s | %11s | %8s\n", "lines", "marks", "index ms", "analyse ms",
                "ns per line", "decoded");
    std::printf("----------+---------+----------+------------+-------------+---------\n");
    for (std::size_t lines = 100; lines <= kLargest; lines *= 10) {
        const std::string log = bench::FirstLines(whole, lines);
        const int runs = lines >= 100'000 ? 3 : 7;
        double bestIndex = 1e300;
        double bestAnalyse = 1e300;
        fist::Analysis analysis;
        for (int run = 0; run < runs; ++run) {
            const auto start = Clock::now();
            const keylog::TextLog textLog(log);
            const auto indexed = Clock::now();
            analysis = fist::Analyze(textLog);
            const auto analysed = Clock::now();
            bestIndex = std::min(bestIndex, Seconds(indexed - start));
            bestAnalyse = std::min(bestAnalyse, Seconds(analysed - indexed));
        }
        std::printf("%9zu | %7d | %8.3f | %10.2f | %11.0f | %8zu\n", lines, analysis.marks,
                    1e3 * bestIndex, 1e3 * bestAnalyse,
                    1e9 * bestAnalyse / static_cast<double>(lines), analysis.characters.size());
    }
    std::printf("\nprocessor time of the whole run: %.2f s\n", ProcessCpuSeconds() - cpuBefore);
    return 0;
}
