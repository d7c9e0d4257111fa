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

constexpr double kSurelyElementSpaceUnits = 1.6;

// A space as a receiver who knows this sender hears it: the kind of space
// whose class, learned from the sender's own keying as the decoder learns
// it, makes it likeliest. Fixed thresholds in dit units would misread a
// heavy or light hand, whose gaps the weighting moves against the dit.
Gap ReadGap(const fist::Model& model, const fist::Space& space, double units) {
    // Shorter than this no gap is heard, however the sender's classes lie:
    // a steady hand's narrow classes would otherwise hear a run-together
    // gap of 1.6 units as a character gap.
    if (units < kSurelyElementSpaceUnits)
        return Gap::Element;
    const double element = model.ElementLp(space.y);
    const double character = model.CharacterLp(space.y);
    const double word = model.WordLp(space.y);
    if (element >= character && element >= word)
        return Gap::Element;
    return character >= word ? Gap::Character : Gap::Word;
}

} // namespace

std::vector<KeyedMark> ReadKeyedMarks(const keylog::LogSource& log) {
    const fist::TrackedMarks tracked = fist::TrackMarks(fist::ReadTimeline(log));
    std::vector<fist::Space> spaces;
    const fist::Model model =
        tracked.marks.empty() ? fist::Model{} : fist::LearnModel(tracked, spaces);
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
            keyed.gap =
                before.breakAfter ? Gap::Word : ReadGap(model, spaces[k - 1], keyed.gapUnits);
        }
        marks.push_back(keyed);
    }
    return marks;
}

} // namespace practice
