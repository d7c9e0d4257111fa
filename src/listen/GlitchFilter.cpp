// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/GlitchFilter.h"

#include "tone/Rates.h"

#include <algorithm>
#include <limits>

namespace listening {

namespace {

// The dit length assumed until enough marks are heard: 20 WPM.
constexpr double kFirstDitSamples = 0.06 * tone::kMixRate;
constexpr std::size_t kMarksKept = 24;
constexpr std::size_t kMarksToLearn = 6;
// A mark or gap under a fifth of a dit is no keying: a hand's shortest
// dits and gaps are about half a dit, the detector's own ripple far less.
constexpr double kShortestOfADit = 0.2;
// Whatever the speed: above 60 WPM's fifth, below a slow sender's crackle.
constexpr double kShortestEver = 0.004 * tone::kMixRate;
constexpr double kShortestAtMost = 0.03 * tone::kMixRate;

} // namespace

GlitchFilter::GlitchFilter()
    : shortest_(std::clamp(kShortestOfADit * kFirstDitSamples, kShortestEver, kShortestAtMost)) {}

void GlitchFilter::Learn(double markSamples) {
    marks_.push_back(markSamples);
    if (marks_.size() > kMarksKept)
        marks_.erase(marks_.begin());
    if (marks_.size() < kMarksToLearn)
        return;
    // The dits: the shorter third of the marks (a dah-only stretch makes
    // it longer, by at most a dah's three dits).
    std::vector<double> sorted = marks_;
    const auto third = sorted.begin() + std::ptrdiff_t(sorted.size() / 3);
    std::nth_element(sorted.begin(), third, sorted.end());
    shortest_ = std::clamp(kShortestOfADit * *third, kShortestEver, kShortestAtMost);
}

void GlitchFilter::Add(const HeardEdge& edge) {
    if (!held_.empty() && edge.sample - held_.back().sample < shortest_) {
        // The mark or gap just ended is too short: neither edge happened.
        held_.pop_back();
        return;
    }
    held_.push_back(edge);
}

void GlitchFilter::Flush(double settledBefore, std::vector<HeardEdge>& out) {
    // An edge is settled once the next one, or the time before which no
    // edge can come any more, lies past the shortest from it.
    while (!held_.empty()) {
        const HeardEdge first = held_.front();
        const double next = held_.size() > 1 ? held_[1].sample : settledBefore;
        if (next - first.sample < shortest_)
            break;
        if (!first.down && !out.empty())
            Learn(first.sample - out.back().sample);
        out.push_back(first);
        held_.pop_front();
    }
}

void GlitchFilter::Finish(std::vector<HeardEdge>& out) {
    Flush(std::numeric_limits<double>::infinity(), out);
}

} // namespace listening
