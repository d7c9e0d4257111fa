// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/MarkTracking.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace fist {

namespace {

// Dah over dit below this: one class of marks, not two. The tracked ratio
// is kept between this and kMostDahOverDit, whatever the marks say.
constexpr double kLeastDahOverDit = 1.6;
constexpr double kMostDahOverDit = 8;
// How fast the tracked unit and ratio follow the hand (a share of each
// mark's difference): the unit moves within a few dozen marks, the ratio,
// which a hand keeps, more slowly.
constexpr double kUnitForget = 0.06;
constexpr double kRatioForget = 0.02;

// Below this many marks a log cannot show two classes of marks by itself.
constexpr std::size_t kFewMarks = 16;
// The speed a lone mark is read at when nothing else tells: between a
// learner's and a practised operator's, it reads a single mark as a dit up
// to about 140 ms and as a dah beyond.
constexpr double kTypicalWpm = 15;
// How far (log scale) a hand's speed commonly lies from the typical one,
// and its marks and spaces from their ideal lengths.
constexpr double kSpeedSpread = 0.9;   // about 6 to 37 WPM within one spread
constexpr double kTimingSpread = 0.35; // a hand's element off by about 40 %
// A mark or space that fits no ideal length costs no more than this: a
// pause or a stretched gap must not move the unit.
constexpr double kMostMisfit = 4;
// One kind of mark is dits when it is less than this many times the
// shorter spaces, which are element spaces of a dit's length.
constexpr double kMostDitOverShortSpace = 2;

// A pause is a space far beyond the sender's gaps: at least this many times
// the lower quartile of the gaps, which are mostly character gaps (word gaps
// run about 7/3 of them, Farnsworth spacing included, so ten times leaves
// room for a learner's long word gaps), and at least this many units
// (twice a word gap).
constexpr double kPauseOverCharacterGaps = 10;
constexpr double kLeastPauseUnits = 2 * timing::kWordSpaceUnits;

// The dit and the dah:dit ratio on a log scale, following the hand as it goes.
struct Tracker {
    double unit;
    double ratio;
    void Take(double x) {
        if (x < unit + ratio / 2) {
            unit += kUnitForget * (x - unit);
        } else {
            unit += kUnitForget * (x - ratio - unit);
            ratio += kRatioForget * (x - unit - ratio);
            ratio = std::clamp(ratio, std::log(kLeastDahOverDit), std::log(kMostDahOverDit));
        }
    }
};

// The marks of each segment in turn and the space after each.
TrackedMarks ReadMarks(const Timeline& timeline) {
    TrackedMarks read;
    for (const Segment& segment : timeline.segments) {
        if (segment.intervals.empty())
            continue;
        ++read.segments;
        for (const Interval& interval : segment.intervals) {
            if (interval.mark) {
                read.marks.push_back({interval.startMs, interval.lengthMs,
                                      LogLength(interval.lengthMs), 0, 0, false, interval.fromLine,
                                      interval.toLine, read.segments - 1});
                read.spaceAfterMs.push_back(0);
            } else {
                read.spaceAfterMs.back() = interval.lengthMs;
            }
        }
        read.marks.back().breakAfter = true;
    }
    return read;
}

// The dit (log ms) that best explains a few marks and spaces by the timing a
// hand almost always keys: dahs of three dits, spaces of one, three and
// seven units, at a speed near the typical one. Each mark and space, read
// as each ideal it may be, proposes a unit; the best-fitting one wins.
double UnitByStandardTiming(const std::vector<Mark>& marks, const std::vector<double>& spaceLogs) {
    const double markIdeals[] = {0, kLogDahOverDit};
    const double spaceIdeals[] = {0, kLogCharacterOverElementSpace, kLogWordOverElementSpace};
    const auto misfit = [](double x, std::span<const double> ideals, double unit) {
        double best = kMostMisfit;
        for (double ideal : ideals) {
            const double z = (x - unit - ideal) / kTimingSpread;
            best = std::min(best, z * z);
        }
        return best;
    };
    const double typicalUnit = std::log(timing::UnitMs(kTypicalWpm));
    const auto cost = [&](double unit) {
        const double z = (unit - typicalUnit) / kSpeedSpread;
        double total = z * z;
        for (const Mark& mark : marks)
            total += misfit(mark.x, markIdeals, unit);
        for (double y : spaceLogs)
            total += misfit(y, spaceIdeals, unit);
        return total;
    };
    double bestUnit = typicalUnit;
    double bestCost = cost(typicalUnit);
    const auto consider = [&](double x, std::span<const double> ideals) {
        for (double ideal : ideals) {
            if (const double c = cost(x - ideal); c < bestCost) {
                bestCost = c;
                bestUnit = x - ideal;
            }
        }
    };
    for (const Mark& mark : marks)
        consider(mark.x, markIdeals);
    for (double y : spaceLogs)
        consider(y, spaceIdeals);
    return bestUnit;
}

// Where the tracking starts: for a few marks, the standard timing;
// otherwise two clusters of the whole log, or one when all marks are alike
// (then the spaces say whether they are dits).
Tracker StartingPoint(const std::vector<Mark>& marks, const std::vector<double>& spaceLogs) {
    if (marks.size() < kFewMarks)
        return {UnitByStandardTiming(marks, spaceLogs), kLogDahOverDit};
    std::vector<double> xs;
    xs.reserve(marks.size());
    for (const Mark& mark : marks)
        xs.push_back(mark.x);
    std::vector<double> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    const auto quantile = [](const std::vector<double>& v, double q) {
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    std::vector<DurationClass> classes{{quantile(sorted, 0.2), 0.2}, {quantile(sorted, 0.8), 0.2}};
    ClusterDurations(xs, classes);
    if (classes[1].centre - classes[0].centre >= std::log(kLeastDahOverDit))
        return {classes[0].centre, classes[1].centre - classes[0].centre};
    const double centre = (classes[0].centre + classes[1].centre) / 2;
    double shortSpace = centre;
    if (!spaceLogs.empty()) {
        std::vector<double> spaces = spaceLogs;
        std::sort(spaces.begin(), spaces.end());
        shortSpace = quantile(spaces, 0.25);
    }
    if (centre - shortSpace > std::log(kMostDitOverShortSpace))
        return {centre - kLogDahOverDit, kLogDahOverDit};
    return {centre, kLogDahOverDit};
}

// Tracks the unit forwards and backwards and gives each mark the mean of
// what the marks before it and the marks after it say, itself left out.
void TrackUnit(std::vector<Mark>& marks, const std::vector<double>& spaceLogs) {
    const std::size_t n = marks.size();
    Tracker tracker = StartingPoint(marks, spaceLogs);
    for (std::size_t i = n; i-- > 0;) // settle on the start of the log
        tracker.Take(marks[i].x);
    std::vector<Tracker> before(n, tracker);
    for (std::size_t i = 0; i < n; ++i) {
        before[i] = tracker;
        tracker.Take(marks[i].x);
    }
    for (std::size_t i = n; i-- > 0;) {
        marks[i].unit = (before[i].unit + tracker.unit) / 2;
        marks[i].ratio = (before[i].ratio + tracker.ratio) / 2;
        tracker.Take(marks[i].x);
    }
}

// Marks the spaces far beyond the sender's gaps as pauses: a break in the
// keying (a rest, a segment of its own on the same time base), which ends a
// word like the end of a segment and teaches nothing about the gaps.
void MarkPauses(std::vector<Mark>& marks, const std::vector<std::int64_t>& spaceAfterMs) {
    const auto againstLocalDit = [&](std::size_t k) {
        return LogLength(spaceAfterMs[k]) - (marks[k].unit + marks[k + 1].unit) / 2;
    };
    std::vector<double> gaps;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        if (!marks[k].breakAfter && againstLocalDit(k) >= std::log(kLeastGapDits))
            gaps.push_back(againstLocalDit(k));
    }
    if (gaps.empty())
        return;
    // Pauses may be many of a short log's gaps: the yardstick is the lower
    // quartile, which they would have to outnumber the gaps three to one to move.
    const auto lowerQuartile = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 4);
    std::nth_element(gaps.begin(), lowerQuartile, gaps.end());
    const double least =
        std::max(*lowerQuartile + std::log(kPauseOverCharacterGaps), std::log(kLeastPauseUnits));
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        if (againstLocalDit(k) > least)
            marks[k].breakAfter = true;
    }
}

} // namespace

TrackedMarks TrackMarks(const Timeline& timeline) {
    TrackedMarks tracked = ReadMarks(timeline);
    std::vector<double> spaceLogs;
    for (std::size_t k = 0; k + 1 < tracked.marks.size(); ++k) {
        if (!tracked.marks[k].breakAfter)
            spaceLogs.push_back(LogLength(tracked.spaceAfterMs[k]));
    }
    TrackUnit(tracked.marks, spaceLogs);
    MarkPauses(tracked.marks, tracked.spaceAfterMs);
    return tracked;
}

} // namespace fist
