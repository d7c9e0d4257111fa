// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/DecoderModel.h"
#include "fist/Timeline.h"

#include <cstdint>
#include <vector>

namespace fist {

// The marks of a keying as the decoder reads them, the sender's dit and
// dah:dit ratio tracked at each, and where the keying breaks.
struct TrackedMarks {
    std::vector<Mark> marks;
    // The space after each mark; 0 where its segment ends.
    std::vector<std::int64_t> spaceAfterMs;
    int segments = 0; // those that hold a mark
};

// Reads the marks of a timeline and tracks the hand through them: the dit
// and the ratio follow a hand that drifts, a log too short to show its own
// classes starts from the standard timing, and a space far beyond the
// sender's gaps is marked as a pause (a break, like a segment's end).
TrackedMarks TrackMarks(const Timeline& timeline);

} // namespace fist
