// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "listen/HeardEdge.h"
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace listening {

// Keys on a tone's envelope. The threshold lies halfway between the noise
// floor (followed while the key is up) and the tone's level (followed
// while it is down, so a fade is followed too). An edge is taken only once
// the envelope has passed the threshold by a margin either way
// (hysteresis); once the envelope has settled on its new level, the edge
// is timed where it crossed halfway between the levels on either side,
// between samples by interpolation. A rise and a fall are timed alike, so
// neither the margin nor a level that changed while the key was up costs
// an element any length.
class EdgeSlicer {
public:
    // Levels to start from, as the first seconds of the sound showed them;
    // spanSamples: how long the detector takes to rise or fall. The tone's
    // level is never taken below leastMarkOverFloor times the noise floor.
    EdgeSlicer(double floor, double mark, int spanSamples, double leastMarkOverFloor);

    // The next envelope sample; an edge it completes is added to edges.
    void Process(float envelope, std::vector<HeardEdge>& edges);
    // The sound has ended: a key still down is let up at its end.
    void Finish(std::vector<HeardEdge>& edges);

    // Whether the tone clearly sounds now (its frequency may be followed).
    bool ToneClear() const { return down_ && !pending_; }
    std::int64_t Samples() const { return at_; }

private:
    struct Pending {
        bool down = false;
        std::int64_t takenAt = 0; // the sample that passed the margin
        double crossing = 0;      // halfway as the levels stood then
    };
    void Settle(std::vector<HeardEdge>& edges, bool atNewLevel);
    void FollowLevels(double envelope);
    double History(std::int64_t sample) const;
    // The latest crossing of level in the direction given, between from
    // and back to `to` samples; nothing when there is none.
    std::optional<double> CrossingBefore(std::int64_t from, std::int64_t to, double level,
                                         bool rising) const;

    double leastMarkOverFloor_;
    double floor_, mark_;
    double lastMark_; // the level the tone last settled at
    int settleSamples_, levelSamples_;
    bool down_ = false;
    std::int64_t at_ = 0;
    std::optional<Pending> pending_;
    // The latest envelope samples, enough to look back over a settling.
    std::array<float, 512> history_{};
};

} // namespace listening
