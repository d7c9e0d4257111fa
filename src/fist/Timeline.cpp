// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Timeline.h"

#include "log/KeyingLog.h"

#include <cstdint>
#include <optional>

namespace fist {

namespace {

// Merges contact bounce: a space shorter than the limit between two marks
// makes them one mark; then a mark shorter than the limit between two
// spaces makes them one space, and at either end of the segment it goes
// with the space beside it.
void MergeBounces(Segment& segment, int bounceMs, int& bounces) {
    std::vector<Interval> merged;
    merged.reserve(segment.intervals.size());
    for (const Interval& next : segment.intervals) {
        if (next.mark && merged.size() >= 2 && merged.back().lengthMs < bounceMs) {
            merged.pop_back(); // the short space
            Interval& mark = merged.back();
            mark.lengthMs = next.startMs + next.lengthMs - mark.startMs;
            mark.toLine = next.toLine;
            ++bounces;
            continue;
        }
        merged.push_back(next);
    }
    std::vector<Interval> cleaned;
    cleaned.reserve(merged.size());
    for (const Interval& next : merged) {
        if (!next.mark && !cleaned.empty() && cleaned.back().lengthMs < bounceMs) {
            cleaned.pop_back(); // the short mark
            ++bounces;
            if (cleaned.empty())
                continue; // it began the segment: the space goes with it
            Interval& space = cleaned.back();
            space.lengthMs = next.startMs + next.lengthMs - space.startMs;
            space.toLine = next.toLine;
            continue;
        }
        cleaned.push_back(next);
    }
    if (!cleaned.empty() && cleaned.back().lengthMs < bounceMs) {
        cleaned.pop_back(); // a short last mark, and the space before it
        ++bounces;
        if (!cleaned.empty())
            cleaned.pop_back();
    }
    segment.intervals = std::move(cleaned);
}

} // namespace

namespace {

// The changes in order, each with the line it stands on: a line not in the
// format is no change, so the mark or space it falls in stays whole.
template <class ForEachChange> Timeline ReadChanges(ForEachChange forEachChange, int bounceMs) {
    Timeline timeline;
    Segment segment;
    bool down = false;
    bool started = false;   // a key-down has been seen in this segment
    std::int64_t since = 0; // when the state in force began
    int sinceLine = 0;      // and on which line
    std::int64_t last = -1; // the time of the line before
    const auto close = [&] {
        segment.openMarkAtEnd = down;
        if (!segment.intervals.empty() && !segment.intervals.back().mark)
            segment.intervals.pop_back(); // the space before the open mark
        MergeBounces(segment, bounceMs, timeline.bounces);
        if (!segment.intervals.empty() || segment.openMarkAtEnd)
            timeline.segments.push_back(std::move(segment));
        segment = Segment{};
        down = false;
        started = false;
    };
    forEachChange([&](int index, const keylog::KeyChange& change) {
        const std::int64_t time = change.timeMs;
        if (time < last)
            close(); // the time base restarted
        last = time;
        const bool nowDown = change.down;
        if (nowDown == down && started)
            return; // a state repeated is no change
        if (nowDown && !started) {
            started = true;
            down = true;
            since = time;
            sinceLine = index;
            return;
        }
        if (!started)
            return; // key-up before any key-down
        segment.intervals.push_back(Interval{since, time - since, down, sinceLine, index});
        down = nowDown;
        since = time;
        sinceLine = index;
    });
    close();
    return timeline;
}

} // namespace

Timeline ReadTimeline(const keylog::LogSource& log, int bounceMs) {
    return ReadChanges(
        [&](const auto& take) {
            const int count = log.Count();
            for (int index = 0; index < count; ++index)
                if (const std::optional<keylog::KeyChange> change =
                        keylog::ReadKeyChange(log.Line(index)))
                    take(index, *change);
        },
        bounceMs);
}

Timeline ReadTimeline(std::span<const keylog::KeyChange> changes, int bounceMs) {
    return ReadChanges(
        [&](const auto& take) {
            for (std::size_t index = 0; index < changes.size(); ++index)
                take(static_cast<int>(index), changes[index]);
        },
        bounceMs);
}

} // namespace fist
