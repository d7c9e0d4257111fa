// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// bench_tone_latency: the figures printed, each kind of edge's spread and
// ours against a reference's.
#include "Percentiles.h"
#include "ToneLatencyEdges.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace tone_latency {

struct Quantiles {
    double p50, p99, max, min;
};

inline Quantiles QuantilesOf(std::vector<double> ms) {
    const bench::Percentiles spread(std::move(ms));
    return {spread.At(0.5), spread.At(0.99), spread.Max(), spread.Min()};
}

inline void Report(const char* label, const std::vector<double>& ms, int missed = 0) {
    const Quantiles q = QuantilesOf(ms);
    std::printf("  %-44s n=%zu  p50=%6.2f  p99=%6.2f  max=%6.2f  min=%6.2f ms", label, ms.size(),
                q.p50, q.p99, q.max, q.min);
    if (missed > 0)
        std::printf("  (%d without a sample)", missed);
    std::printf("\n");
}

// Over every edge, and where a stall of the server caught some, how many
// and the p99 over the rest.
inline void Report(const char* label, const Edges& edges) {
    Report(label, edges.all, edges.missed);
    if (pressTrace != nullptr)
        for (std::size_t press = 0; press < edges.all.size(); ++press)
            std::fprintf(pressTrace, "%s\t%zu\t%.3f\t%.3f\n", label, press, edges.all[press],
                         edges.jumps[press]);
    if (edges.Stalled() > 0)
        std::printf("  %-44s %d caught by a stall of the server; without them p99=%6.2f ms\n", "",
                    edges.Stalled(), QuantilesOf(edges.steady).p99);
}

// Ours over the reference at the median of every edge and at the p99 of
// those no stall of the server caught (how many it caught on each side
// beside), key-down and, where ours timed it, key-up.
inline void Ratios(const char* label, const Latencies& ours, const Latencies& reference) {
    auto ratio = [](const Edges& mine, const Edges& theirs) {
        std::printf("p50 %.2f, p99 %.2f", QuantilesOf(mine.all).p50 / QuantilesOf(theirs.all).p50,
                    QuantilesOf(mine.steady).p99 / QuantilesOf(theirs.steady).p99);
        if (mine.Stalled() + theirs.Stalled() > 0)
            std::printf(" (stalled: %d and %d)", mine.Stalled(), theirs.Stalled());
    };
    std::printf("  %-28s key-down ", label);
    ratio(ours.down, reference.down);
    if (!ours.up.all.empty()) {
        std::printf("; key-up ");
        ratio(ours.up, reference.up);
    }
    std::printf("\n");
}

// Our last sound after a key-up (the fade over, the upsampler's delay in)
// against the reference's first silent sample.
inline void LastSound(const char* label, const Latencies& ours, const Latencies& reference,
                      double filterMs) {
    const double p50 = QuantilesOf(ours.upSilent.all).p50 - QuantilesOf(reference.up.all).p50;
    const double p99 = QuantilesOf(ours.upSilent.steady).p99 - QuantilesOf(reference.up.steady).p99;
    std::printf("  %-28s last sound after the reference's: p50 %+.2f ms, p99 %+.2f ms\n", label,
                p50 + filterMs, p99 + filterMs);
}

} // namespace tone_latency
