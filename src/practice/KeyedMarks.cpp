// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/KeyedMarks.h"

#include "fist/DecoderModel.h"
#include "fist/MarkTracking.h"
#include "fist/MorseTiming.h"
#include "fist/Timeline.h"

#include <cmath>

namespace practice {

namespace {

// A receiver hears a space of at least this many units as the end of a word:
// the geometric mean of the character gap (3) and the word gap (7), where a
// hand's error, a share of what it keys, is as likely either way.
const double kLeastWordGapUnits =
    std::sqrt(fist::timing::kCharacterSpaceUnits * fist::timing::kWordSpaceUnits);

Gap ReadGap(double units) {
    if (units < fist::kLeastGapDits)
        return Gap::Element;
    return units < kLeastWordGapUnits ? Gap::Character : Gap::Word;
}

} // namespace

std::vector<KeyedMark> ReadKeyedMarks(const keylog::LogSource& log) {
    const fist::TrackedMarks tracked = fist::TrackMarks(fist::ReadTimeline(log));
    std::vector<KeyedMark> marks;
    marks.reserve(tracked.marks.size());
    for (std::size_t k = 0; k < tracked.marks.size(); ++k) {
        const fist::Mark& mark = tracked.marks[k];
        KeyedMark keyed;
        keyed.unitMs = std::exp(mark.unit);
        keyed.units = static_cast<double>(mark.lengthMs) / keyed.unitMs;
        // The dit and the dah lie a tracked ratio apart on a log scale: the
        // boundary is halfway, as the tracking itself draws it.
        keyed.dah = mark.x - mark.unit >= mark.ratio / 2;
        keyed.fromLine = mark.fromLine;
        keyed.toLine = mark.toLine;
        keyed.startMs = mark.startMs;
        keyed.endMs = mark.startMs + mark.lengthMs;
        keyed.restart = k == 0 || tracked.marks[k - 1].segment != mark.segment;
        if (!keyed.restart) {
            const fist::Mark& before = tracked.marks[k - 1];
            const double localUnitMs = std::exp((before.unit + mark.unit) / 2);
            keyed.gapUnits = static_cast<double>(tracked.spaceAfterMs[k - 1]) / localUnitMs;
            // A pause is far beyond any gap: it ends a word whatever its units.
            keyed.gap = before.breakAfter ? Gap::Word : ReadGap(keyed.gapUnits);
        }
        marks.push_back(keyed);
    }
    return marks;
}

} // namespace practice
