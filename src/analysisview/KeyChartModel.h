// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace analysisview {

// A bar of the key chart: a mark from fromMs to toMs on the chart's time
// axis, and the decoded character it belongs to.
struct Bar {
    double fromMs = 0;
    double toMs = 0;
    int character = 0;
};

// The key chart's content, laid out on one time axis: the marks as keyed,
// and beneath them the same characters as a perfect hand keys them at the
// sender's own local unit, each starting where the keyed one starts. Runs
// on different time bases (the log restarted) follow each other with a
// gap between them.
class KeyChartModel {
public:
    static constexpr double kSegmentGapMs = 2000;

    // Where the ideal lane starts each character. The analysis shows what
    // each character keyed should have been, so each starts with its keyed
    // one. Practice shows the text as it should have been keyed: a word is
    // one ideal run from where its first character was keyed, so a gap
    // too short or too long stands against the ideal one. Characters with
    // no pattern (keying that belongs to no character of the text) have no
    // ideal and leave the run as it is.
    enum class IdealLane { EachAtItsKeyedStart, WordsAsRuns };

    KeyChartModel();
    explicit KeyChartModel(std::shared_ptr<const fist::Analysis> analysis,
                           IdealLane lane = IdealLane::EachAtItsKeyedStart);

    const std::vector<fist::DecodedCharacter>& Characters() const { return analysis_->characters; }
    // Where each character starts and ends on the chart's axis.
    const std::vector<std::pair<double, double>>& Spans() const { return spans_; }
    const std::vector<Bar>& Keyed() const { return keyed_; }
    const std::vector<Bar>& Ideal() const { return ideal_; }
    double StartMs() const { return startMs_; }
    double EndMs() const { return endMs_; }
    bool Empty() const { return analysis_->characters.empty(); }

    // The bars of a lane that may reach into [fromMs, toMs]: indices
    // first..last (last excluded), found by halving, not by a walk.
    std::pair<std::size_t, std::size_t> Visible(const std::vector<Bar>& lane, double fromMs,
                                                double toMs) const;
    // The character whose span holds the time, or -1.
    int CharacterAt(double ms) const;

private:
    std::shared_ptr<const fist::Analysis> analysis_;
    std::vector<std::pair<double, double>> spans_;
    std::vector<Bar> keyed_;
    std::vector<Bar> ideal_;
    double longestKeyedMs_ = 0;
    double longestIdealMs_ = 0;
    double startMs_ = 0;
    double endMs_ = 0;
};

} // namespace analysisview
