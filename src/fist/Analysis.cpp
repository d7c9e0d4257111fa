// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Analysis.h"

#include "fist/Classes.h"
#include "fist/Figures.h"
#include "fist/Keying.h"
#include "fist/Moments.h"
#include "fist/WordDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <span>

namespace fist {

namespace {

constexpr double kMinRatio = 1.6; // dah over dit below this: one class of marks
constexpr double kForget = 0.06;  // how fast the tracked unit follows the hand
constexpr double kRatioForget = 0.02;
// A gap is at least this many element spaces long, however the hand keys.
constexpr double kGapOverElement = 1.8;
// A space whose likelihood as a word space and as a gap within a word lie
// within this of each other (log scale) is settled by the words around it.
constexpr double kWordDoubt = 2;
// The most doubtful spaces one word may span.
constexpr std::size_t kMostJoined = 3;
// A pause is a space far beyond the sender's gaps: at least this many times
// the lower quartile of the gaps, which are mostly character gaps (word gaps
// run about 7/3 of them, Farnsworth spacing included, so ten times leaves
// room for a learner's long word gaps), and at least this many units
// (twice a word gap).
constexpr double kPauseOverCharacterGaps = 10;
constexpr double kLeastPauseUnits = 14;

double LogLength(std::int64_t ms) {
    return std::log(static_cast<double>(std::max<std::int64_t>(ms, 1)));
}

// The dit and the dah:dit ratio on a log scale, following the hand as it goes.
struct Tracker {
    double unit;
    double ratio;
    void Take(double x) {
        if (x < unit + ratio / 2) {
            unit += kForget * (x - unit);
        } else {
            unit += kForget * (x - ratio - unit);
            ratio += kRatioForget * (x - unit - ratio);
            ratio = std::clamp(ratio, std::log(kMinRatio), std::log(8.0));
        }
    }
};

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

// The dit (log ms) that best explains a few marks and spaces by the timing a
// hand almost always keys: dahs of three dits, spaces of one, three and
// seven units, at a speed near the typical one. Each mark and space, read
// as each ideal it may be, proposes a unit; the best-fitting one wins.
double UnitByStandardTiming(const std::vector<Mark>& marks, const std::vector<double>& spaceLogs) {
    static const double kMarkIdeals[] = {0, std::log(3.0)};
    static const double kSpaceIdeals[] = {0, std::log(3.0), std::log(7.0)};
    const auto misfit = [](double x, std::span<const double> ideals, double unit) {
        double best = kMostMisfit;
        for (double ideal : ideals) {
            const double z = (x - unit - ideal) / kTimingSpread;
            best = std::min(best, z * z);
        }
        return best;
    };
    const double typicalUnit = std::log(1200 / kTypicalWpm);
    const auto cost = [&](double unit) {
        const double z = (unit - typicalUnit) / kSpeedSpread;
        double total = z * z;
        for (const Mark& mark : marks)
            total += misfit(mark.x, kMarkIdeals, unit);
        for (double y : spaceLogs)
            total += misfit(y, kSpaceIdeals, unit);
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
        consider(mark.x, kMarkIdeals);
    for (double y : spaceLogs)
        consider(y, kSpaceIdeals);
    return bestUnit;
}

// Where the classes of marks start: for a few marks, the standard timing;
// otherwise two clusters of the whole log, or one when all marks are alike
// (then the spaces say whether they are dits).
Tracker StartingPoint(const std::vector<Mark>& marks, const std::vector<double>& spaceLogs) {
    if (marks.size() < kFewMarks)
        return {UnitByStandardTiming(marks, spaceLogs), std::log(3.0)};
    std::vector<double> xs;
    xs.reserve(marks.size());
    for (const Mark& mark : marks)
        xs.push_back(mark.x);
    std::vector<double> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    const auto quantile = [](const std::vector<double>& v, double q) {
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    std::vector<LogClass> classes{{quantile(sorted, 0.2), 0.2}, {quantile(sorted, 0.8), 0.2}};
    FitClasses(xs, classes);
    if (classes[1].centre - classes[0].centre >= std::log(kMinRatio))
        return {classes[0].centre, classes[1].centre - classes[0].centre};
    // One kind of mark: dits if they are about as long as the shortest spaces.
    const double centre = (classes[0].centre + classes[1].centre) / 2;
    double shortSpace = centre;
    if (!spaceLogs.empty()) {
        std::vector<double> spaces = spaceLogs;
        std::sort(spaces.begin(), spaces.end());
        shortSpace = quantile(spaces, 0.25);
    }
    if (centre - shortSpace > std::log(2.0))
        return {centre - std::log(3.0), std::log(3.0)};
    return {centre, std::log(3.0)};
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
void MarkPauses(std::vector<Mark>& marks, const std::vector<std::int64_t>& spaceLengths) {
    std::vector<double> gaps; // spaces against the local dit, beyond element spaces
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        if (marks[k].breakAfter)
            continue;
        const double y = LogLength(spaceLengths[k]) - (marks[k].unit + marks[k + 1].unit) / 2;
        if (y >= std::log(2.0))
            gaps.push_back(y);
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
        const double y = LogLength(spaceLengths[k]) - (marks[k].unit + marks[k + 1].unit) / 2;
        if (y > least)
            marks[k].breakAfter = true;
    }
}

} // namespace

Analysis Analyze(const keylog::LogSource& log, const AnalysisOptions& options) {
    return Analyze(ReadTimeline(log, options.bounceMs));
}

Analysis Analyze(const Timeline& timeline) {
    Analysis analysis;
    analysis.bounces = timeline.bounces;
    std::vector<Mark> marks;
    std::vector<std::int64_t> spaceLengths; // after each mark; 0 where a segment ends
    for (const Segment& segment : timeline.segments) {
        if (segment.intervals.empty())
            continue;
        ++analysis.segments;
        for (const Interval& interval : segment.intervals) {
            if (interval.mark) {
                marks.push_back({interval.startMs, interval.lengthMs, LogLength(interval.lengthMs),
                                 0, 0, false, interval.fromLine, interval.toLine,
                                 analysis.segments - 1});
                spaceLengths.push_back(0);
            } else {
                spaceLengths.back() = interval.lengthMs;
            }
        }
        marks.back().breakAfter = true;
    }
    analysis.marks = static_cast<int>(marks.size());
    if (marks.empty())
        return analysis;

    std::vector<double> rawSpaceLogs;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        if (!marks[k].breakAfter)
            rawSpaceLogs.push_back(LogLength(spaceLengths[k]));
    }
    TrackUnit(marks, rawSpaceLogs);
    MarkPauses(marks, spaceLengths);

    // The marks' two classes around the tracked unit.
    Model model;
    {
        Moments dits, dahs;
        for (const Mark& mark : marks) {
            const double z = mark.x - mark.unit;
            // Spreads relative to the class's length.
            if (z < mark.ratio / 2)
                dits.Add(std::exp(z) - 1);
            else
                dahs.Add(std::exp(z - mark.ratio) - 1);
        }
        const auto rms = [](const Moments& m) {
            return m.count ? std::sqrt(m.squares / m.count) : 0.15;
        };
        model.dit = {0, std::max(0.05, rms(dits))};
        model.dah = {0, std::max(0.05, rms(dahs))};
    }

    // The spaces' three classes, learned from this sender against the local dit.
    std::vector<Space> spaces(marks.size(), Space{0, 0});
    std::vector<double> ys;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        if (marks[k].breakAfter)
            continue;
        const double localDit = (marks[k].unit + marks[k + 1].unit) / 2;
        spaces[k] = {spaceLengths[k], LogLength(spaceLengths[k]) - localDit};
        ys.push_back(spaces[k].y);
    }
    {
        std::vector<double> shortOnes, longOnes;
        for (double y : ys)
            (y < std::log(2.0) ? shortOnes : longOnes).push_back(y);
        const auto mean = [](const std::vector<double>& v, double otherwise) {
            return v.empty()
                       ? otherwise
                       : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        };
        std::vector<LogClass> classes{
            {mean(shortOnes, 0), 0.2}, {std::log(3.0), 0.2}, {std::log(7.0), 0.2}};
        // The gaps seed from what lies well beyond the element spaces, so
        // the long tail of a light hand's element spaces seeds nothing.
        longOnes.erase(std::remove_if(longOnes.begin(), longOnes.end(),
                                      [&](double y) {
                                          return y < classes[0].centre + std::log(kGapOverElement);
                                      }),
                       longOnes.end());
        if (longOnes.size() >= 2) {
            std::sort(longOnes.begin(), longOnes.end());
            classes[1].centre = longOnes[longOnes.size() / 4];
            classes[2].centre = longOnes[longOnes.size() - 1 - longOnes.size() / 20];
        } else if (longOnes.size() == 1) {
            classes[1].centre = longOnes[0];
        }
        if (classes[2].centre - classes[1].centre < std::log(1.6))
            classes[2].centre = classes[1].centre + std::log(7.0 / 3.0);
        // First element spaces against gaps, then the gaps split into
        // character and word gaps: three classes at once let the broad,
        // common class of element spaces be cut in two instead.
        std::vector<LogClass> split{classes[0], classes[1]};
        FitClasses(ys, split, 0.08);
        const double boundary = (split[0].centre + split[1].centre) / 2;
        std::vector<double> gaps;
        for (double y : ys) {
            if (y >= boundary)
                gaps.push_back(y);
        }
        std::vector<LogClass> gapClasses{split[1], classes[2]};
        if (gapClasses[1].centre - gapClasses[0].centre < std::log(1.6))
            gapClasses[1].centre = gapClasses[0].centre + std::log(7.0 / 3.0);
        FitClasses(gaps, gapClasses, 0.08);
        const bool oneKindOfGap = gapClasses[1].centre - gapClasses[0].centre < std::log(1.6) ||
                                  std::none_of(gaps.begin(), gaps.end(), [&](double y) {
                                      return y > (gapClasses[0].centre + gapClasses[1].centre) / 2;
                                  });
        if (oneKindOfGap && !gaps.empty()) {
            // Character gaps or word gaps, whichever of 3 and 7 element
            // spaces they lie nearer: a log this short cannot tell.
            std::vector<LogClass> one{{split[1].centre, 0.2}};
            FitClasses(gaps, one, 0.08);
            if (one[0].centre - split[0].centre > std::log(std::sqrt(3.0 * 7.0)))
                gapClasses = {{one[0].centre - std::log(7.0 / 3.0), one[0].Spread()}, one[0]};
            else
                gapClasses = {one[0], {one[0].centre + std::log(7.0 / 3.0), one[0].Spread()}};
        }
        std::vector<LogClass> fitted{split[0], gapClasses[0], gapClasses[1]};
        // Classes that came too close are not two: keep the spacing's shape.
        if (fitted[1].centre - fitted[0].centre < std::log(1.6))
            fitted[1] = {fitted[0].centre + std::log(3.0), fitted[0].Spread()};
        if (fitted[2].centre - fitted[1].centre < std::log(1.6))
            fitted[2] = {fitted[1].centre + std::log(7.0 / 3.0), fitted[1].Spread()};
        model.element = fitted[0];
        model.character = fitted[1];
        model.word = fitted[2];
        std::array<double, 3> counts{1, 1, 1}; // none is ever impossible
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

    // Words. A clear word space or the end of a segment ends one; a space
    // that may be a word space or a gap within a word is settled by how well
    // the words on either side read ("GM ES" against "GMES").
    std::vector<std::size_t> wordFirstCharacter;
    std::vector<std::size_t> doubtful; // marks a word may end after, in the run
    std::vector<double> runScore;
    std::vector<std::size_t> runFrom;
    std::size_t runStart = 0;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const bool runEnds = k + 1 == marks.size() || marks[k].breakAfter;
        const double wordLp = runEnds ? 0 : model.WordLp(spaces[k].y);
        const double otherLp =
            runEnds ? 0 : std::max(model.CharacterLp(spaces[k].y), model.ElementLp(spaces[k].y));
        if (!runEnds && wordLp < otherLp + kWordDoubt) {
            if (wordLp > otherLp - kWordDoubt)
                doubtful.push_back(k);
            continue;
        }
        // The run's best split: the best reading up to each doubtful space
        // (and the run's end) and where its last word began.
        doubtful.push_back(k);
        const std::size_t m = doubtful.size();
        runScore.assign(m + 1, -std::numeric_limits<double>::infinity());
        runFrom.assign(m + 1, 0);
        runScore[0] = 0;
        // A run of one word (the common case) has nothing to weigh.
        for (std::size_t j = 1; j <= m && m > 1; ++j) {
            for (std::size_t i = j; i-- > 0 && j - i <= kMostJoined + 1;) {
                const std::size_t first = i == 0 ? runStart : doubtful[i - 1] + 1;
                const double before =
                    runScore[i] + (i == 0 ? 0 : model.WordLp(spaces[doubtful[i - 1]].y));
                const double score =
                    before + DecodeWord(marks, spaces, model, first, doubtful[j - 1], nullptr);
                if (score > runScore[j]) {
                    runScore[j] = score;
                    runFrom[j] = i;
                }
            }
        }
        std::vector<std::size_t> ends;
        for (std::size_t j = m; j > 0; j = runFrom[j])
            ends.push_back(j);
        std::size_t first = runStart;
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
            wordFirstCharacter.push_back(analysis.characters.size());
            DecodeWord(marks, spaces, model, first, doubtful[*end - 1], &analysis.characters);
            first = doubtful[*end - 1] + 1;
        }
        doubtful.clear();
        runStart = k + 1;
    }

    MeasureFist(marks, spaceLengths, wordFirstCharacter, analysis);
    return analysis;
}

} // namespace fist
