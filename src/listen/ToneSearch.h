// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <optional>
#include <vector>

namespace listening {

// Finds the keyed tone in one signal at the working rate: the strongest
// peak from minHz to maxHz that stands well above the rest of its block's
// spectrum again and again at much the same frequency. Speech, a sweep or
// noise wander or spread; a keyed carrier does not.
class ToneSearch {
public:
    // Samples per block: 128 ms at the working rate, long enough to tell a
    // tone from its neighbour 300 Hz away, short enough for a dit to fill.
    static constexpr int kBlock = 1024;

    ToneSearch(double minHz, double maxHz);

    // Weighs one block of kBlock samples.
    void Add(const float* block);

    struct Found {
        double hz = 0;
        double strength = 0; // the evidence for it, comparable between searches
        int toneBlocks = 0;  // blocks in which it stood out
        // Of the blocks in which any peak stood out, the share that were
        // this tone: a keyed carrier holds its frequency, a sweep or a
        // voice does not.
        double share = 0;
    };
    // The tone so far, when any block held one.
    std::optional<Found> Best() const;

private:
    double minHz_;
    double stepHz_;
    std::vector<float> window_;
    std::vector<double> evidence_; // per frequency: its power in the blocks it was the peak of
    std::vector<double> power_;    // per frequency: its power in every block with a peak
    std::vector<int> blocks_;      // per frequency: the blocks it was the peak of
    int peakBlocks_ = 0;           // blocks with a peak that stood out
};

} // namespace listening
