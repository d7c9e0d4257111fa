// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/ModelLearning.h"

#include "fist/Moments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace fist {

namespace {

// A class's relative spread is never taken below these: marks a hand keys
// are never exact, and a class of a few alike spaces must still admit its
// neighbours' strays.
constexpr double kLeastMarkSpread = 0.05;
constexpr double kLeastSpaceSpread = 0.08;
// The spread a class starts from, and a class of marks with no members keeps.
constexpr double kStartingSpread = 0.2;
constexpr double kUnknownMarkSpread = 0.15;
// A gap is at least this many element spaces long, however the hand keys.
constexpr double kGapOverElement = 1.8;
// Two classes of spaces closer than this ratio are one: the nearest ideal
// spaces (3 and 7 units) lie 2.33 apart, the halves of one jittery class
// about 1.5.
constexpr double kLeastClassRatio = 1.6;
// Gaps all of one kind are word gaps from this many element spaces on: the
// geometric middle of a character gap's 3 and a word gap's 7.
const double kOneKindOfGapIsWordGaps =
    std::sqrt(timing::kCharacterSpaceUnits * timing::kWordSpaceUnits);

bool TooClose(const DurationClass& lower, const DurationClass& upper) {
    return upper.centre - lower.centre < std::log(kLeastClassRatio);
}

double MeanOr(const std::vector<double>& values, double otherwise) {
    return values.empty() ? otherwise
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

// The marks' two classes around the tracked unit, their spreads relative
// to the class's length.
void LearnMarkClasses(const std::vector<Mark>& marks, Model& model) {
    Moments dits, dahs;
    for (const Mark& mark : marks) {
        const double z = mark.x - mark.unit;
        if (z < mark.ratio / 2)
            dits.Add(std::exp(z) - 1);
        else
            dahs.Add(std::exp(z - mark.ratio) - 1);
    }
    const auto rms = [](const Moments& m) {
        return m.count ? std::sqrt(m.squares / m.count) : kUnknownMarkSpread;
    };
    model.dit = {0, std::max(kLeastMarkSpread, rms(dits))};
    model.dah = {0, std::max(kLeastMarkSpread, rms(dahs))};
}

// Each space between marks against the local dit; where the keying breaks
// there is none.
std::vector<double> SpacesAgainstLocalDit(const TrackedMarks& tracked, std::vector<Space>& spaces) {
    const std::vector<Mark>& marks = tracked.marks;
    spaces.assign(marks.size(), Space{0, 0});
    std::vector<double> ys;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        if (marks[k].breakAfter)
            continue;
        const double localDit = (marks[k].unit + marks[k + 1].unit) / 2;
        spaces[k] = {tracked.spaceAfterMs[k], LogLength(tracked.spaceAfterMs[k]) - localDit};
        ys.push_back(spaces[k].y);
    }
    return ys;
}

// Where the three classes of spaces start: element spaces from the short
// ones, character and word gaps from what lies well beyond them, so the
// long tail of a light hand's element spaces seeds nothing.
std::array<DurationClass, 3> SeedSpaceClasses(const std::vector<double>& ys) {
    std::vector<double> shortOnes, longOnes;
    for (double y : ys)
        (y < std::log(kLeastGapDits) ? shortOnes : longOnes).push_back(y);
    std::array<DurationClass, 3> seeds{
        DurationClass{MeanOr(shortOnes, 0), kStartingSpread},
        DurationClass{kLogCharacterOverElementSpace, kStartingSpread},
        DurationClass{kLogWordOverElementSpace, kStartingSpread}};
    std::erase_if(longOnes,
                  [&](double y) { return y < seeds[0].centre + std::log(kGapOverElement); });
    if (longOnes.size() >= 2) {
        std::sort(longOnes.begin(), longOnes.end());
        seeds[1].centre = longOnes[longOnes.size() / 4];
        seeds[2].centre = longOnes[longOnes.size() - 1 - longOnes.size() / 20];
    } else if (longOnes.size() == 1) {
        seeds[1].centre = longOnes[0];
    }
    if (TooClose(seeds[1], seeds[2]))
        seeds[2].centre = seeds[1].centre + kLogWordOverCharacterSpace;
    return seeds;
}

// Character and word gaps when the gaps are all of one kind: whichever of 3
// and 7 element spaces they lie nearer, as a log this short cannot tell.
std::vector<DurationClass> OneKindOfGap(const std::vector<double>& gaps,
                                        const DurationClass& element, double seed) {
    std::vector<DurationClass> one{{seed, kStartingSpread}};
    ClusterDurations(gaps, one, kLeastSpaceSpread);
    const DurationClass& gap = one[0];
    if (gap.centre - element.centre > std::log(kOneKindOfGapIsWordGaps))
        return {{gap.centre - kLogWordOverCharacterSpace, gap.Spread()}, gap};
    return {gap, {gap.centre + kLogWordOverCharacterSpace, gap.Spread()}};
}

// The spaces' three classes: first element spaces against gaps, then the
// gaps split into character and word gaps (three classes at once would let
// the broad, common class of element spaces be cut in two instead).
void LearnSpaceClasses(const std::vector<double>& ys, Model& model) {
    const std::array<DurationClass, 3> seeds = SeedSpaceClasses(ys);
    std::vector<DurationClass> split{seeds[0], seeds[1]};
    ClusterDurations(ys, split, kLeastSpaceSpread);
    const double boundary = (split[0].centre + split[1].centre) / 2;
    std::vector<double> gaps;
    std::copy_if(ys.begin(), ys.end(), std::back_inserter(gaps),
                 [&](double y) { return y >= boundary; });

    std::vector<DurationClass> gapClasses{split[1], seeds[2]};
    if (TooClose(gapClasses[0], gapClasses[1]))
        gapClasses[1].centre = gapClasses[0].centre + kLogWordOverCharacterSpace;
    ClusterDurations(gaps, gapClasses, kLeastSpaceSpread);
    const bool oneKindOfGap = TooClose(gapClasses[0], gapClasses[1]) ||
                              std::none_of(gaps.begin(), gaps.end(), [&](double y) {
                                  return y > (gapClasses[0].centre + gapClasses[1].centre) / 2;
                              });
    if (oneKindOfGap && !gaps.empty())
        gapClasses = OneKindOfGap(gaps, split[0], split[1].centre);

    // Classes that came too close are not two: keep the spacing's shape.
    model.element = split[0];
    model.character = gapClasses[0];
    model.word = gapClasses[1];
    if (TooClose(model.element, model.character))
        model.character = {model.element.centre + kLogCharacterOverElementSpace,
                           model.element.Spread()};
    if (TooClose(model.character, model.word))
        model.word = {model.character.centre + kLogWordOverCharacterSpace,
                      model.character.Spread()};
}

// How often each kind of space occurs in this log (log shares): an unclear
// space is likelier the kind there is more of. None is ever impossible.
void ShareOfEachSpace(const std::vector<double>& ys, Model& model) {
    std::array<double, 3> counts{1, 1, 1};
    for (double y : ys) {
        const double e = model.element.LogLikelihood(y);
        const double c = model.character.LogLikelihood(y);
        const double w = model.word.LogLikelihood(y);
        ++counts[e >= c && e >= w ? 0 : c >= w ? 1 : 2];
    }
    const double total = counts[0] + counts[1] + counts[2];
    model.elementShare = std::log(counts[0] / total);
    model.characterShare = std::log(counts[1] / total);
    model.wordShare = std::log(counts[2] / total);
}

} // namespace

Model LearnModel(const TrackedMarks& tracked, std::vector<Space>& spaces) {
    Model model;
    LearnMarkClasses(tracked.marks, model);
    const std::vector<double> ys = SpacesAgainstLocalDit(tracked, spaces);
    LearnSpaceClasses(ys, model);
    ShareOfEachSpace(ys, model);
    return model;
}

} // namespace fist
