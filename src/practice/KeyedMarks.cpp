// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/KeyedMarks.h"

#include "fist/DecoderModel.h"
#include "fist/MarkTracking.h"
#include "fist/ModelLearning.h"
#include "fist/MorseTiming.h"
#include "fist/Timeline.h"

#include <cmath>

namespace practice {

namespace {

// A listener tells two lengths apart from about a tenth's difference on;
// and the sender's unit, against which every mark and space is measured
// here, is known only as tracked, some 5 % off where the hand drifts. A mark
// or space nearer than both to the boundary between two kinds (on a log
// scale, as the ear compares lengths) may be read as either, and keying it
// there is no fault worth naming.
const double kListenersDoubt = std::log(1.10);
const double kTrackingDoubt = std::log(1.05);
const double kDoubt = kListenersDoubt + kTrackingDoubt;

// The boundaries between the kinds of space this sender keys, on a log
// scale against the local dit: midway between the classes learned from the
// sender's own keying as the decoder learns them. Fixed dit counts would
// misread a heavy or light hand, whose gaps the weighting moves against the
// dit.
struct GapBoundaries {
    double elementCharacter = 0;
    double characterWord = 0;
};

GapBoundaries BoundariesOf(const fist::Model& model) {
    return {(model.element.centre + model.character.centre) / 2,
            (model.character.centre + model.word.centre) / 2};
}

// A space as a receiver who knows this sender hears it: the kind on its
// side of the boundaries, and the kind across the boundary it lies in doubt
// of.
void ReadGap(const GapBoundaries& boundaries, double y, KeyedMark& keyed) {
    const auto near = [&](double boundary) {
        return std::abs(y - boundary) < kDoubt;
    };
    keyed.gap = y < boundaries.elementCharacter ? Gap::Element
                : y < boundaries.characterWord  ? Gap::Character
                                                : Gap::Word;
    keyed.gapOr = keyed.gap;
    if (near(boundaries.elementCharacter))
        keyed.gapOr = keyed.gap == Gap::Element ? Gap::Character : Gap::Element;
    else if (near(boundaries.characterWord))
        keyed.gapOr = keyed.gap == Gap::Character ? Gap::Word : Gap::Character;
}

} // namespace

std::vector<KeyedMark> ReadKeyedMarks(const keylog::LogSource& log) {
    return ReadKeyedMarks(fist::ReadTimeline(log));
}

std::vector<KeyedMark> ReadKeyedMarks(const fist::Timeline& timeline) {
    const fist::TrackedMarks tracked = fist::TrackMarks(timeline);
    std::vector<fist::Space> spaces;
    const fist::Model model =
        tracked.marks.empty() ? fist::Model{} : fist::LearnModel(tracked, spaces);
    const GapBoundaries boundaries = BoundariesOf(model);
    std::vector<KeyedMark> marks;
    marks.reserve(tracked.marks.size());
    for (std::size_t k = 0; k < tracked.marks.size(); ++k) {
        const fist::Mark& mark = tracked.marks[k];
        KeyedMark keyed;
        keyed.unitMs = std::exp(mark.unit);
        keyed.units = static_cast<double>(mark.lengthMs) / keyed.unitMs;
        // The dit and the dah lie a tracked ratio apart on a log scale: the
        // boundary is halfway, as the tracking itself draws it.
        const double overBoundary = mark.x - mark.unit - mark.ratio / 2;
        keyed.dah = overBoundary >= 0;
        keyed.dahInDoubt = std::abs(overBoundary) < kDoubt;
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
            if (before.breakAfter)
                keyed.gap = keyed.gapOr = Gap::Word;
            else
                ReadGap(boundaries, spaces[k - 1].y, keyed);
        }
        marks.push_back(keyed);
    }
    return marks;
}

} // namespace practice
