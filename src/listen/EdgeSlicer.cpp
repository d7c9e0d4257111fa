// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/EdgeSlicer.h"

#include "listen/ToneDetector.h"
#include "listen/WorkRate.h"

#include <algorithm>
#include <cmath>

namespace listening {

namespace {

// An edge is taken 15% of the way past halfway: noise riding on the
// envelope near the threshold does not toggle the key.
constexpr double kHysteresis = 0.15;
// After an edge the envelope rises or falls over the detector's whole
// span; then it stands at its new level.
constexpr int kSettleSamples = ToneDetector::kAverages * ToneDetector::kAverageLength;
// The new level is the mean of the envelope over the samples just settled.
constexpr int kLevelSamples = ToneDetector::kAverageLength;
// Followed at these speeds: the tone's level within tens of milliseconds
// (a fade of 20 dB in a quarter second), the floor more slowly (it is noise).
constexpr double kMarkFollow = 1.0 / (0.02 * kWorkRate);
constexpr double kFloorFollow = 1.0 / (0.05 * kWorkRate);
// While the key is up the tone's level is forgotten slowly (it may have
// faded meanwhile), but never below this many times the floor: the
// threshold stays out of the noise's own peaks.
constexpr double kMarkForget = 1.0 / (1.0 * kWorkRate);
constexpr double kLeastMarkOverFloor = 4;

} // namespace

EdgeSlicer::EdgeSlicer(double floor, double mark)
    : floor_(floor), mark_(std::max(mark, floor * kLeastMarkOverFloor)) {}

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

void EdgeSlicer::Process(float envelope, std::vector<Edge>& edges) {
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
        const double crossing = CrossingBefore(at_, at_ - kSettleSamples, half, down_)
                                    .value_or(static_cast<double>(at_));
        pending_ = Pending{down_, at_, crossing};
    } else if (pending_ && at_ - pending_->takenAt >= kSettleSamples) {
        Settle(edges, true);
    } else if (!pending_) {
        FollowLevels(envelope);
    }
    ++at_;
}

void EdgeSlicer::Settle(std::vector<Edge>& edges, bool atNewLevel) {
    double crossing = pending_->crossing;
    if (atNewLevel) {
        double level = 0;
        for (std::int64_t s = at_ - kLevelSamples + 1; s <= at_; ++s)
            level += History(s);
        level /= kLevelSamples;
        (pending_->down ? mark_ : floor_) = level;
        mark_ = std::max(mark_, floor_ * kLeastMarkOverFloor);
        // Halfway between the level before the edge and the level after.
        const double half = 0.5 * (floor_ + mark_);
        crossing = CrossingBefore(pending_->takenAt + kSettleSamples / 2,
                                  pending_->takenAt - kSettleSamples, half, pending_->down)
                       .value_or(crossing);
    }
    edges.push_back({crossing, pending_->down});
    pending_.reset();
}

void EdgeSlicer::Finish(std::vector<Edge>& edges) {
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
        mark_ += kMarkForget * (floor_ * kLeastMarkOverFloor - mark_);
        mark_ = std::max(mark_, floor_ * kLeastMarkOverFloor);
    }
}

} // namespace listening
