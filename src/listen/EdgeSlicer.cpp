// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/EdgeSlicer.h"

#include "listen/ToneDetector.h"
#include "tone/Rates.h"

#include <algorithm>
#include <cmath>

namespace listening {

namespace {

// An edge is taken 15% of the way past halfway: noise riding on the
// envelope near the threshold does not toggle the key.
constexpr double kHysteresis = 0.15;
// After an edge the envelope rises or falls over the detector's whole
// span; then it stands at its new level, taken as the mean of the
// envelope over the last third of the span.
constexpr int kLevelShareOfSpan = 3;
// Followed at these speeds: the tone's level within tens of milliseconds
// (a fade of 20 dB in a quarter second), the floor more slowly (it is noise).
constexpr double kMarkFollow = 1.0 / (0.02 * tone::kMixRate);
constexpr double kFloorFollow = 1.0 / (0.05 * tone::kMixRate);
// While the key is up the tone's level is forgotten (it may be fading: 20
// dB in a third of a second), but never below leastMarkOverFloor times the
// floor, so the threshold stays above the noise's mean.
constexpr double kMarkForget = 1.0 / (0.3 * tone::kMixRate);
// Nor below this share of the level the tone last settled at: a fade
// deeper than 20 dB is not followed, and in the silence of a clean
// recording the threshold stays far above the faint ringing a resampler
// leaves before a tone.
constexpr double kLeastMarkOfLast = 0.1;

} // namespace

EdgeSlicer::EdgeSlicer(double floor, double mark, int spanSamples, double leastMarkOverFloor)
    : leastMarkOverFloor_(leastMarkOverFloor), floor_(floor),
      mark_(std::max(mark, floor * leastMarkOverFloor_)), lastMark_(mark_),
      settleSamples_(std::clamp(spanSamples, 1, int(std::size(history_)) / 3)),
      levelSamples_(std::max(1, settleSamples_ / kLevelShareOfSpan)) {}

double EdgeSlicer::History(std::int64_t sample) const {
    return history_[static_cast<std::size_t>(sample) % history_.size()];
}

std::optional<double> EdgeSlicer::CrossingBefore(std::int64_t from, std::int64_t to, double level,
                                                 bool rising) const {
    const std::int64_t oldest =
        std::max<std::int64_t>({to, 1, at_ - std::int64_t(history_.size()) + 1});
    for (std::int64_t s = from; s >= oldest; --s) {
        const double before = History(s - 1), after = History(s);
        if (rising ? before < level && after >= level : before > level && after <= level)
            return double(s - 1) + (level - before) / (after - before);
    }
    return std::nullopt;
}

void EdgeSlicer::Process(float envelope, std::vector<HeardEdge>& edges) {
    history_[static_cast<std::size_t>(at_) % history_.size()] = envelope;
    const double range = mark_ - floor_;
    const double half = floor_ + 0.5 * range;
    const bool passedUp = !down_ && range > 0 && envelope > half + kHysteresis * range;
    const bool passedDown = down_ && envelope < half - kHysteresis * range;
    if (passedUp || passedDown) {
        // An element or gap shorter than the settling: the edge before it
        // is timed at the levels as they stood.
        if (pending_)
            Settle(edges, false);
        down_ = passedUp;
        const double crossing = CrossingBefore(at_, at_ - settleSamples_, half, down_)
                                    .value_or(static_cast<double>(at_));
        pending_ = Pending{down_, at_, crossing};
    } else if (pending_ && at_ - pending_->takenAt >= settleSamples_) {
        Settle(edges, true);
    } else if (!pending_) {
        FollowLevels(envelope);
    }
    ++at_;
}

void EdgeSlicer::Settle(std::vector<HeardEdge>& edges, bool atNewLevel) {
    double crossing = pending_->crossing;
    if (atNewLevel) {
        double level = 0;
        for (std::int64_t s = at_ - levelSamples_ + 1; s <= at_; ++s)
            level += History(s);
        level /= levelSamples_;
        (pending_->down ? mark_ : floor_) = level;
        if (pending_->down)
            lastMark_ = level;
        mark_ = std::max(mark_, floor_ * leastMarkOverFloor_);
        // Halfway between the level before the edge and the level after.
        const double half = 0.5 * (floor_ + mark_);
        crossing = CrossingBefore(pending_->takenAt + settleSamples_,
                                  pending_->takenAt - settleSamples_, half, pending_->down)
                       .value_or(crossing);
    }
    edges.push_back({crossing, pending_->down});
    pending_.reset();
}

void EdgeSlicer::Finish(std::vector<HeardEdge>& edges) {
    if (pending_)
        Settle(edges, false);
    if (down_) {
        edges.push_back({static_cast<double>(at_), false});
        down_ = false;
    }
}

void EdgeSlicer::FollowLevels(double envelope) {
    if (down_) {
        mark_ += kMarkFollow * (envelope - mark_);
    } else {
        floor_ += kFloorFollow * (envelope - floor_);
        mark_ += kMarkForget * (floor_ * leastMarkOverFloor_ - mark_);
        mark_ = std::max({mark_, floor_ * leastMarkOverFloor_, lastMark_ * kLeastMarkOfLast});
    }
}

} // namespace listening
