// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/Alignment.h"

#include "fist/MorseTiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace practice {

namespace {

// The costs of the edits that turn the text's ideal keying into what was
// keyed; the alignment is the cheapest sum. They are weighed against each
// other so that the explanation a teacher would give wins:
//
// An element of the wrong kind is one slip of the hand, cheaper than the
// element missing and another one extra (5), which explain the same marks.
constexpr float kWrongElementCost = 2.0f;
// An element left out or one too many.
constexpr float kMissingElementCost = 2.5f;
constexpr float kExtraElementCost = 2.5f;
// A space a receiver reads as another kind (two characters run together, a
// character split, a word broken or run into the next): the commonest fault
// of a learner, and it leaves every element in place, so it is cheaper than
// any element edit; otherwise "T U" keyed as X would read as T with extra
// elements and U missing.
constexpr float kWrongGapCost = 1.5f;
// A character left out whole is one slip, whatever its length: cheaper than
// its elements left out one by one once it has two (5), and dearer than a
// character not keyed (below), which is what the text's ends are.
constexpr float kMissedCharacterCost = 3.0f;
// Each further character of a run left out costs less: a word or a phrase
// skipped is one slip, not one a character, and must beat reading the next
// word's first characters as the skipped ones keyed badly ("CQ DE DL1ABC"
// keyed as CQ DL1ABC is DE missed, not D right and E D run together).
constexpr float kMissedAgainCost = 1.0f;
// Characters before the keying starts or after it stops are not keyed, not
// errors, yet they cost nearly as much as a character missed: were they
// cheap, stopping after a wrong character would beat a word skipped ("CQ DE
// K" keyed as CQ K would read as D keyed as K, then nothing). Below a
// character missed, so that where no mark is left the text is not keyed.
constexpr float kNotKeyedCost = 2.5f;
// The further characters of the same end cost less, as a run left out
// does, and less than such a run: where no mark is left, stopping early
// (or starting late) beats any number of characters missed.
constexpr float kNotKeyedAgainCost = 0.5f;
// How far a mark lies from the ideal of the element it keys (squared log
// ratio, weighted, capped): only a tie-breaker between explanations with
// the same edits, never an error by itself; the cap keeps a wild mark from
// costing more than an edit would.
constexpr float kTimingWeight = 0.2f;
constexpr float kMostTimingCost = 0.5f;

// The band of elements around the best one of the row before that each
// mark is aligned within: 128 elements either way is some 40 characters, so
// a word or two skipped, repeated or keyed in addition, or a late start stay
// inside it. For very long logs the band narrows so that the back-pointers
// (one byte a cell) stay within kMostCells.
constexpr int kWidestBand = 128;
constexpr int kNarrowestBand = 24;
constexpr std::size_t kMostCells = std::size_t{1} << 27;

constexpr float kInfinite = std::numeric_limits<float>::infinity();

enum From : std::uint8_t {
    kNone,
    kStart,
    kMatch,
    kMatchAfterMissing, // the elements of its character before it left out
    kExtra,
    kMissingElement,
    kMissedCharacter,
    kNotKeyed,
};

// A row's stretch of the band: elements lo to hi, both included.
struct Row {
    int lo = 0;
    int hi = -1;
};

float TimingCost(const KeyedMark& mark, bool dah) {
    const double ideal = dah ? fist::timing::kDahUnits : fist::timing::kDitUnits;
    const double d = std::log(std::max(mark.units, 1e-6) / ideal);
    return std::min(kTimingWeight * static_cast<float>(d * d), kMostTimingCost);
}

float GapCost(const KeyedMark& mark, Gap ideal) {
    // After a restart of the time base the space is unknown: it may end a
    // character or a word, never lie inside one.
    if (mark.restart)
        return ideal == Gap::Element ? kWrongGapCost : 0;
    return mark.gap == ideal ? 0 : kWrongGapCost;
}

} // namespace

std::vector<AlignedStep> Align(const Target& target, const std::vector<KeyedMark>& marks) {
    const int n = static_cast<int>(marks.size());
    const int m = static_cast<int>(target.elements.size());
    const int characters = static_cast<int>(target.characters.size());
    // The character that starts at each element boundary (the count at the end), or -1.
    std::vector<int> startsAt(static_cast<std::size_t>(m) + 1, -1);
    for (int c = 0; c < characters; ++c)
        startsAt[static_cast<std::size_t>(
            target.characters[static_cast<std::size_t>(c)].firstElement)] = c;
    startsAt[static_cast<std::size_t>(m)] = characters;
    const auto firstElement = [&](int c) {
        return target.characters[static_cast<std::size_t>(c)].firstElement;
    };

    const int band = static_cast<int>(std::clamp<std::size_t>(
        kMostCells / (static_cast<std::size_t>(n) + 1) / 2, kNarrowestBand, kWidestBand));
    const std::size_t stride = 2 * static_cast<std::size_t>(band) + 1;
    std::vector<Row> rows(static_cast<std::size_t>(n) + 1);
    // How each cell was reached, row after row.
    std::vector<std::uint8_t> reached(rows.size() * stride, kNone);
    std::vector<float> previous, current;
    int previousLo = 0, previousHi = -1;
    for (int i = 0; i <= n; ++i) {
        Row& row = rows[static_cast<std::size_t>(i)];
        if (i == 0) {
            row.lo = 0;
            row.hi = std::min(m, 2 * band);
        } else {
            const auto best = std::min_element(previous.begin(), previous.end()) - previous.begin();
            const int centre = previousLo + static_cast<int>(best);
            row.lo = std::max(0, centre - band);
            row.hi = std::min(m, centre + band);
        }
        // What this row's mark costs as each kind of element, after each
        // kind of space, and as a mark too many inside a character.
        float matchCost[2] = {0, 0};
        float gapCost[3] = {0, 0, 0};
        float extraInsideCost = kExtraElementCost;
        if (i > 0) {
            const KeyedMark& mark = marks[static_cast<std::size_t>(i - 1)];
            for (const bool dah : {false, true})
                matchCost[dah] =
                    TimingCost(mark, dah) + (mark.dah != dah ? kWrongElementCost : 0.0f);
            for (const Gap gap : {Gap::Element, Gap::Character, Gap::Word})
                gapCost[static_cast<std::size_t>(gap)] = GapCost(mark, gap);
            if (i > 1)
                extraInsideCost += gapCost[static_cast<std::size_t>(Gap::Element)];
        }
        const int width = row.hi - row.lo + 1;
        current.assign(static_cast<std::size_t>(width), kInfinite);
        std::uint8_t* const rowFrom = reached.data() + static_cast<std::size_t>(i) * stride;
        const auto previousAt = [&](int j) {
            return j >= previousLo && j <= previousHi
                       ? previous[static_cast<std::size_t>(j - previousLo)]
                       : kInfinite;
        };
        for (int j = row.lo; j <= row.hi; ++j) {
            float best = kInfinite;
            std::uint8_t from = kNone;
            const auto consider = [&](float cost, std::uint8_t how) {
                if (cost < best) {
                    best = cost;
                    from = how;
                }
            };
            if (i == 0) {
                if (j == 0)
                    consider(0, kStart);
            } else {
                if (j >= 1) {
                    const TargetElement& element = target.elements[static_cast<std::size_t>(j - 1)];
                    float cost = previousAt(j - 1) + matchCost[element.dah];
                    if (i > 1 && j > 1)
                        cost += gapCost[static_cast<std::size_t>(element.gapBefore)];
                    consider(cost, kMatch);
                    // The character's first elements left out: the space
                    // before this mark is the one before the character.
                    const int start = firstElement(element.character);
                    if (start < j - 1) {
                        const TargetElement& first =
                            target.elements[static_cast<std::size_t>(start)];
                        float skipped = previousAt(start) + matchCost[element.dah] +
                                        kMissingElementCost * static_cast<float>(j - 1 - start);
                        if (i > 1 && start > 0)
                            skipped += gapCost[static_cast<std::size_t>(first.gapBefore)];
                        consider(skipped, kMatchAfterMissing);
                    }
                }
                // A mark too many inside a character lies among its
                // elements, a space of one unit from them; at a boundary it
                // may join either character or stand alone.
                const bool inside = j > 0 && startsAt[static_cast<std::size_t>(j)] < 0;
                consider(previousAt(j) + (inside ? extraInsideCost : kExtraElementCost), kExtra);
            }
            if (j - 1 >= row.lo)
                consider(current[static_cast<std::size_t>(j - 1 - row.lo)] + kMissingElementCost,
                         kMissingElement);
            if (const int c = startsAt[static_cast<std::size_t>(j)]; c >= 1) {
                const int start = firstElement(c - 1);
                if (start >= row.lo) {
                    const From run = i == 0 ? kNotKeyed : kMissedCharacter;
                    const bool again = rowFrom[static_cast<std::size_t>(start - row.lo)] == run;
                    const float cost = i == 0 ? (again ? kNotKeyedAgainCost : kNotKeyedCost)
                                              : (again ? kMissedAgainCost : kMissedCharacterCost);
                    consider(current[static_cast<std::size_t>(start - row.lo)] + cost, run);
                }
            }
            current[static_cast<std::size_t>(j - row.lo)] = best;
            rowFrom[j - row.lo] = from;
        }
        previous.swap(current);
        previousLo = row.lo;
        previousHi = row.hi;
    }

    // Where the keying stops: at a character boundary, the rest not keyed.
    const Row& last = rows.back();
    int end = -1;
    float endCost = kInfinite;
    for (int j = last.lo; j <= last.hi; ++j) {
        const int c = startsAt[static_cast<std::size_t>(j)];
        if (c < 0)
            continue;
        const int left = characters - c;
        const float cost =
            previous[static_cast<std::size_t>(j - last.lo)] +
            (left > 0 ? kNotKeyedCost + kNotKeyedAgainCost * static_cast<float>(left - 1) : 0);
        if (cost < endCost) {
            endCost = cost;
            end = j;
        }
    }

    std::vector<AlignedStep> steps;
    for (int c = characters - 1; end >= 0 && c >= startsAt[static_cast<std::size_t>(end)]; --c)
        steps.push_back({Step::NotKeyed, -1, -1, c});
    int i = n, j = end;
    while (j >= 0) {
        const Row& row = rows[static_cast<std::size_t>(i)];
        const std::uint8_t from =
            reached[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(j - row.lo)];
        if (from == kStart || from == kNone)
            break;
        switch (from) {
        case kMatch:
            steps.push_back({Step::Match, i - 1, j - 1, -1});
            --i;
            --j;
            break;
        case kMatchAfterMissing: {
            steps.push_back({Step::Match, i - 1, j - 1, -1});
            const int start =
                firstElement(target.elements[static_cast<std::size_t>(j - 1)].character);
            for (int e = j - 2; e >= start; --e)
                steps.push_back({Step::MissingElement, -1, e, -1});
            --i;
            j = start;
            break;
        }
        case kExtra:
            steps.push_back({Step::Extra, i - 1, j, -1});
            --i;
            break;
        case kMissingElement:
            steps.push_back({Step::MissingElement, -1, j - 1, -1});
            --j;
            break;
        default: {
            const int c = startsAt[static_cast<std::size_t>(j)] - 1;
            steps.push_back(
                {from == kNotKeyed ? Step::NotKeyed : Step::MissedCharacter, -1, -1, c});
            j = firstElement(c);
            break;
        }
        }
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

} // namespace practice
