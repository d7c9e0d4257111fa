// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// bench_tone_latency: the presses a run makes, and the latencies each kind
// of edge collects, with those a stall of the sound server caught kept apart.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace tone_latency {

using namespace std::chrono_literals;

inline constexpr int kPort = 1;
inline constexpr int kPresses = 300;
// Ours and the references take turns a block of presses at a time: short
// enough that both meet the sound server over the same minutes, long
// enough that opening a stream (about 2.5 s to settle) is a small share.
inline constexpr std::size_t kBlockPresses = 50;
inline constexpr auto kEdgeTimeout = 2s;
inline constexpr auto kCpuSpan = 10s;

// Without a card, ours and the reference both run at this pace: the paced
// output stands in for a sound server that asks a low-latency stream for
// buffers of about 2 ms (through PulseAudio, PortAudio left to itself
// fills 91 frames at a time at 44.1 kHz).
inline constexpr int kPacedRate = 48000;
inline constexpr int kPacedFrames = 96;

inline double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

struct Press {
    std::chrono::microseconds hold;
    std::chrono::microseconds gap;
};

// Holds and gaps of a hand, drawn to the microsecond, so the edges fall on
// every phase of the output's periods.
inline std::vector<Press> RandomPresses() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> hold(30'000, 250'000), gap(30'000, 300'000);
    std::vector<Press> presses;
    for (int i = 0; i < kPresses; ++i)
        presses.push_back(
            {std::chrono::microseconds(hold(random)), std::chrono::microseconds(gap(random))});
    return presses;
}

// A stream's own time running this far ahead of its buffers between an
// edge and its sample is the sound server stalling: ten times either program's whole path, and far
// below the stalls of about 1.9 s a private PulseAudio shows now and then.
inline constexpr auto kStall = 100ms;

// One kind of edge's latencies (ms), and which of them a stall of the sound
// server caught: those say nothing of either program and are kept apart.
struct Edges {
    std::vector<double> all, steady;
    std::vector<double> jumps; // ms, each of all's
    int missed = 0;

    void Add(double ms, std::int64_t jumpNs) {
        all.push_back(ms);
        jumps.push_back(Ms(jumpNs));
        if (jumpNs < std::chrono::nanoseconds(kStall).count())
            steady.push_back(ms);
    }
    int Stalled() const { return static_cast<int>(all.size() - steady.size()); }
    void Append(const Edges& more) {
        all.insert(all.end(), more.all.begin(), more.all.end());
        steady.insert(steady.end(), more.steady.begin(), more.steady.end());
        jumps.insert(jumps.end(), more.jumps.begin(), more.jumps.end());
        missed += more.missed;
    }
};

// Where every press's figure goes as well, in the order taken, when asked
// ("--presses FILE"): to see where in a run a tail comes from.
inline std::FILE* pressTrace = nullptr;

inline void Append(std::vector<double>& into, const std::vector<double>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

struct Latencies {
    Edges down, up;
    // Ours only, split where the key watcher reads the changed line.
    std::vector<double> downHandled, downOut, upHandled, upOut;
    // Ours only: key-up to the first sample after the fade, the tone's last
    // sound.
    Edges upSilent;
    // The loop's time of each measured sample minus the stream's.
    std::vector<double> loopErrors;
    int presses = 0;

    void Append(const Latencies& more) {
        down.Append(more.down);
        up.Append(more.up);
        upSilent.Append(more.upSilent);
        for (auto [into, from] : {std::pair{&downHandled, &more.downHandled},
                                  {&downOut, &more.downOut},
                                  {&upHandled, &more.upHandled},
                                  {&upOut, &more.upOut},
                                  {&loopErrors, &more.loopErrors}})
            tone_latency::Append(*into, *from);
        presses += more.presses;
    }
};

} // namespace tone_latency
