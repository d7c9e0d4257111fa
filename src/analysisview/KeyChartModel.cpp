// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/KeyChartModel.h"

#include "fist/MorseTiming.h"

#include <algorithm>

namespace analysisview {

// The default model shares an empty analysis, so Characters and Empty always have one to read.
KeyChartModel::KeyChartModel() : analysis_(std::make_shared<const fist::Analysis>()) {}

KeyChartModel::KeyChartModel(std::shared_ptr<const fist::Analysis> analysis, IdealLane lane)
    : analysis_(std::move(analysis)) {
    const std::vector<fist::DecodedCharacter>& characters = analysis_->characters;
    // offset maps each time base onto the chart's one axis.
    double offset = 0;
    int segment = -1;
    double lastEnd = 0;
    // Where the ideal run of the word under way has got to (one element
    // space past its last element), or none.
    double runAt = -1;
    for (std::size_t c = 0; c < characters.size(); ++c) {
        const fist::DecodedCharacter& character = characters[c];
        const auto start = static_cast<double>(character.startMs);
        if (character.segment != segment) {
            // The first segment is shifted so that its first character starts at 0. Each later
            // segment starts kSegmentGapMs after lastEnd: with lastEnd at 30000 and a first start
            // of 500 in its own time, offset is 31500 and that character sits at 32000. A change
            // is any difference from the previous character's segment.
            offset = (segment < 0 ? 0 : lastEnd + kSegmentGapMs) - start;
            segment = character.segment;
            runAt = -1;
        }
        const int index = static_cast<int>(c);
        double at = start + offset;
        const double chartStart = at;
        // Keyed marks are laid end to end from the character's start, with the measured space
        // after each one that has a space.
        for (std::size_t e = 0; e < character.marksMs.size(); ++e) {
            const auto length = static_cast<double>(character.marksMs[e]);
            keyed_.push_back({at, at + length, index});
            longestKeyedMs_ = std::max(longestKeyedMs_, length);
            at += length;
            if (e < character.spacesMs.size())
                at += static_cast<double>(character.spacesMs[e]);
        }
        double ideal = chartStart;
        const bool continuesRun = lane == IdealLane::WordsAsRuns && !character.startsWord &&
                                  runAt >= 0 && !character.pattern.empty();
        // runAt is one element space past the last ideal element. Adding the character space less
        // an element space, in this character's unit, gives the ideal gap between characters.
        if (continuesRun)
            ideal =
                runAt + (fist::timing::kCharacterSpaceUnits - fist::timing::kElementSpaceUnits) *
                            character.unitMs;
        for (char element : character.pattern) {
            const double length =
                (element == '-' ? fist::timing::kDahUnits : fist::timing::kDitUnits) *
                character.unitMs;
            ideal_.push_back({ideal, ideal + length, index});
            longestIdealMs_ = std::max(longestIdealMs_, length);
            ideal += length + character.unitMs;
        }
        // A character with no pattern leaves runAt where it was.
        if (!character.pattern.empty())
            runAt = ideal;
        spans_.emplace_back(chartStart, at);
        // lastEnd covers both the keyed end and the ideal end, so the gap before the next segment
        // starts after whichever lane reaches further.
        lastEnd = std::max({lastEnd, at, ideal - character.unitMs});
    }
    // A perfect hand slower than the sender reaches past the next
    // character's start: the lane is kept in order of start all the same.
    std::stable_sort(ideal_.begin(), ideal_.end(),
                     [](const Bar& a, const Bar& b) { return a.fromMs < b.fromMs; });
    // An empty analysis leaves both the start and the end at 0.
    if (!spans_.empty()) {
        startMs_ = spans_.front().first;
        endMs_ = lastEnd;
    }
}

std::pair<std::size_t, std::size_t> KeyChartModel::Visible(const std::vector<Bar>& lane,
                                                           double fromMs, double toMs) const {
    // Bars start in order; one that starts before fromMs reaches it only if
    // it is among the longest.
    const double longest = &lane == &keyed_ ? longestKeyedMs_ : longestIdealMs_;
    // Lanes are told apart by address, so a vector that is not this model's keyed lane is bounded
    // by the ideal lane's longest bar.
    const auto first = std::lower_bound(lane.begin(), lane.end(), fromMs - longest,
                                        [](const Bar& bar, double ms) { return bar.fromMs < ms; });
    // last is the first bar that starts after toMs.
    const auto last = std::upper_bound(first, lane.end(), toMs,
                                       [](double ms, const Bar& bar) { return ms < bar.fromMs; });
    return {static_cast<std::size_t>(first - lane.begin()),
            static_cast<std::size_t>(last - lane.begin())};
}

int KeyChartModel::CharacterAt(double ms) const {
    // Spans are in order of start, so the last span starting at or before ms is the only
    // candidate. A time past its end lies in a gap and gives -1; both ends count as inside.
    const auto next = std::upper_bound(
        spans_.begin(), spans_.end(), ms,
        [](double t, const std::pair<double, double>& span) { return t < span.first; });
    if (next == spans_.begin())
        return -1;
    const auto span = std::prev(next);
    return ms <= span->second ? static_cast<int>(span - spans_.begin()) : -1;
}

} // namespace analysisview
