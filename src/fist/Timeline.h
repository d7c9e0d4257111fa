// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/KeyChange.h"
#include "log/LogSource.h"

#include <cstdint>
#include <span>
#include <vector>

namespace fist {

// A key-down (mark) or key-up (space) interval.
struct Interval {
    std::int64_t startMs = 0;
    std::int64_t lengthMs = 0;
    bool mark = false;
    // The log lines (counted from 0) where it begins and where it ends.
    int fromLine = -1;
    int toLine = -1;
};

// A run of keying on one time base: marks and spaces alternating, from the
// first key-down to the last key-up. A key still down at the end of the log
// is an open mark, kept apart and never a tone.
struct Segment {
    std::vector<Interval> intervals;
    bool openMarkAtEnd = false;
};

struct Timeline {
    std::vector<Segment> segments;
    // Marks and spaces shorter than the bounce limit, merged into their
    // neighbours.
    int bounces = 0;
};

// Reads a keying log as lengths keyed: a line not in the format is passed
// over, so the mark or space it falls in stays whole; a state repeated is no
// change; a time earlier than the one before (the time base restarted, as
// after Delete All) starts a new segment, as no length runs across it.
// Playback, which must keep sounding in time, reads the same log otherwise:
// it sounds a restarted time at once, and a line not in the format ends the
// state in force, so nothing sounds until the next line that is. Neither
// would be a length the sender keyed. Marks and spaces shorter than bounceMs
// are contact bounce.
Timeline ReadTimeline(const keylog::LogSource& log, int bounceMs = 5);
// The same of key changes, each change standing on the line of its index.
Timeline ReadTimeline(std::span<const keylog::KeyChange> changes, int bounceMs = 5);

} // namespace fist
