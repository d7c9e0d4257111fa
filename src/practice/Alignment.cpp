// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/Alignment.h"

#include "fist/MorseTiming.h"
#include "practice/AlignmentCosts.h"
#include "practice/AlignmentGrid.h"
#include "practice/AlignmentWays.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace practice {

namespace {

float TimingCost(const KeyedMark& mark, bool dah) {
    const double ideal = dah ? fist::timing::kDahUnits : fist::timing::kDitUnits;
    const double d = std::log(std::max(mark.units, 1e-6) / ideal);
    return std::min(costs::kTimingWeight * static_cast<float>(d * d), costs::kMostTiming);
}

float GapCost(const KeyedMark& mark, Gap wanted) {
    // After a restart of the time base the space is unknown: it may end a
    // character or a word, never lie inside one.
    if (mark.restart)
        return wanted == Gap::Element ? costs::kWrongGap : 0;
    return MayReadGapAs(mark, wanted) ? 0 : costs::kWrongGap;
}

// The space before the mark as a receiver reads it, given the kind wanted
// there: that kind where it may be read so.
Gap Heard(const KeyedMark& mark, Gap wanted) {
    return !mark.restart && MayReadGapAs(mark, wanted) ? wanted : mark.gap;
}

// The dynamic programme over marks (rows) and the text's elements (columns),
// in a band, and the way back through it. A cell at a character boundary is
// reached in three states (see AlignmentWays.h), each with its own cost, so
// that a run of characters missed or keyed in addition is always seen as one
// and the space after it is weighed as the run wants it, however the cell
// was best reached.
class Aligner {
public:
    Aligner(const Target& target, const std::vector<KeyedMark>& marks)
        : target_(target), marks_(marks), n_(static_cast<int>(marks.size())),
          m_(static_cast<int>(target.elements.size())),
          characters_(static_cast<int>(target.characters.size())), grid_(n_, m_) {
        startsAt_.assign(static_cast<std::size_t>(m_) + 1, -1);
        for (int c = 0; c < characters_; ++c)
            startsAt_[static_cast<std::size_t>(FirstElement(c))] = c;
        startsAt_[static_cast<std::size_t>(m_)] = characters_;
    }

    std::vector<AlignedStep> Run() {
        for (int i = 0; i <= n_; ++i)
            FillRow(i);
        return TraceBack();
    }

private:
    const KeyedMark& Mark(int k) const { return marks_[static_cast<std::size_t>(k)]; }
    const TargetElement& Element(int j) const {
        return target_.elements[static_cast<std::size_t>(j)];
    }
    const TargetCharacter& Character(int c) const {
        return target_.characters[static_cast<std::size_t>(c)];
    }
    int FirstElement(int c) const { return Character(c).firstElement; }
    int StartsAt(int j) const { return startsAt_[static_cast<std::size_t>(j)]; }
    bool Inside(int j) const { return j > 0 && StartsAt(j) < 0; }

    Way WayAt(int i, int j) const { return grid_.WayAt(i, j); }

    // The space wanted before the character that starts at element j, its
    // cell in row i in this state: an element space after a mark too many
    // that starts it; a word gap where the character starts a word, or
    // where one of a run of characters missed just before it did.
    Gap GapWantedBefore(int i, int j, State state) {
        const Way way = WayAt(i, j);
        if (state == State::Other && way.Kind() == From::ExtraLeading)
            return Gap::Element;
        if (Character(StartsAt(j)).startsWord)
            return Gap::Word;
        if (state != State::MissedRun)
            return Gap::Character;
        for (int at = j;;) {
            const int skipped = StartsAt(at) - 1;
            if (Character(skipped).startsWord)
                return Gap::Word;
            if (WayAt(i, at).MissedFrom() != State::MissedRun)
                return Gap::Character;
            at = FirstElement(skipped);
        }
    }

    // Which runs of marks ending with row i's may be one character: every
    // space inside may be an element space, the one before may end a
    // character, and so may the one after.
    void FindExtraCharacters(int i) {
        extraCharacterLengths_.clear();
        const auto mayEnd = [&](int k) {
            return k == 0 || k == n_ || Mark(k).restart || MayReadGapAs(Mark(k), Gap::Character) ||
                   MayReadGapAs(Mark(k), Gap::Word);
        };
        if (i == 0 || !mayEnd(i))
            return;
        for (int marks = 1; marks <= kLongestExtraCharacter && marks <= i; ++marks) {
            const int first = i - marks;
            if (mayEnd(first))
                extraCharacterLengths_.push_back(marks);
            if (first == 0 || Mark(first).restart || !MayReadGapAs(Mark(first), Gap::Element))
                return;
        }
    }

    // The cheapest way into one state of a cell, as each way is weighed.
    struct Candidate {
        float cost = kInfinite;
        From kind = From::None;
        State from = State::Other;
        int marks = 0;
        void Consider(float candidate, From how, State state = State::Other, int length = 0) {
            if (candidate < cost) {
                cost = candidate;
                kind = how;
                from = state;
                marks = length;
            }
        }
    };

    // What row i's mark costs as each kind of element, after each kind of
    // space, and as a mark too many after an element (a space of one unit
    // from it).
    struct MarkCosts {
        float match[2] = {0, 0};
        float gap[3] = {0, 0, 0};
        float extra = costs::kExtraElement;
        float After(Gap gap) const { return this->gap[static_cast<std::size_t>(gap)]; }
    };

    void FillRow(int i) {
        grid_.StartRow(i);
        FindExtraCharacters(i);
        for (int k = 0; k < AlignmentGrid::kRowsKept && k <= i; ++k)
            back_[static_cast<std::size_t>(k)] = grid_.View(i - k);
        MarkCosts markCosts;
        if (i > 0) {
            const KeyedMark& mark = Mark(i - 1);
            for (const bool dah : {false, true})
                markCosts.match[dah] =
                    TimingCost(mark, dah) + (MayReadAs(mark, dah) ? 0.0f : costs::kWrongElement);
            // The first mark has no space before it.
            if (i > 1)
                for (const Gap gap : {Gap::Element, Gap::Character, Gap::Word})
                    markCosts.gap[static_cast<std::size_t>(gap)] = GapCost(mark, gap);
            markCosts.extra += markCosts.After(Gap::Element);
        }
        for (int j = grid_.Lo(i); j <= grid_.Hi(i); ++j) {
            Candidate other, missed, extra;
            if (i == 0 && j == 0)
                other.Consider(0, From::Start);
            if (i > 0) {
                ConsiderMarks(i, j, markCosts, other);
                ConsiderExtraCharacters(j, extra);
            }
            ConsiderLeftOut(i, j, other, missed);
            grid_.Set(i, j, {other.cost, missed.cost, extra.cost},
                      Way(other.kind, other.from, missed.from, extra.from, extra.marks));
        }
    }

    // The ways into cell (i, j) that take row i's mark as an element or a
    // mark too many. From a boundary each state is weighed with the space it
    // wants before the character that starts there.
    void ConsiderMarks(int i, int j, const MarkCosts& markCosts, Candidate& other) {
        // From the boundary at element `boundary` in this state, at so much
        // before the space there is weighed (which only adds to it). Before
        // the text's first character only a mark too many that starts it
        // wants a space.
        const auto considerAfter = [&](float before, int boundary, State state, From how) {
            if (before >= other.cost)
                return;
            const Gap wanted = GapWantedBefore(i - 1, boundary, state);
            other.Consider(
                before + (boundary > 0 || wanted == Gap::Element ? markCosts.After(wanted) : 0.0f),
                how, state);
        };
        if (j >= 1) {
            const TargetElement& element = Element(j - 1);
            const float match = markCosts.match[element.dah];
            const int start = FirstElement(element.character);
            if (start < j - 1) {
                other.Consider(back_[1].Cost(j - 1, State::Other) + match +
                                   markCosts.After(Gap::Element),
                               From::Match);
                // The character's first elements left out: the space before
                // this mark is the one before the character.
                const float missing = costs::kMissingElement * static_cast<float>(j - 1 - start);
                for (const State state : kAllStates)
                    considerAfter(back_[1].Cost(start, state) + match + missing, start, state,
                                  From::MatchAfterMissing);
            } else {
                for (const State state : kAllStates)
                    considerAfter(back_[1].Cost(start, state) + match, start, state, From::Match);
            }
        }
        // A mark too many inside a character lies among its elements; at a
        // boundary it ends the character before or starts the one after, a
        // space of one unit from it, or stands alone (a character of its own).
        if (Inside(j)) {
            other.Consider(back_[1].Cost(j, State::Other) + markCosts.extra, From::Extra);
            return;
        }
        for (const State state : kAllStates) {
            const float before = back_[1].Cost(j, state);
            if (j > 0)
                other.Consider(before + markCosts.extra, From::Extra, state);
            if (j < m_)
                considerAfter(before + costs::kExtraElement, j, state, From::ExtraLeading);
        }
    }

    // A character keyed where the text has none, at a boundary: the run of
    // them that ends at cell (i, j), going on from one before or not.
    void ConsiderExtraCharacters(int j, Candidate& extra) {
        if (Inside(j))
            return;
        const bool withinWord = j > 0 && j < m_ && !Character(StartsAt(j)).startsWord;
        const float fresh = costs::kExtraCharacter + (withinWord ? costs::kRunWithinWord : 0.0f);
        for (const int marks : extraCharacterLengths_) {
            const RowView& first = back_[static_cast<std::size_t>(marks)];
            for (const State state : kAllStates)
                extra.Consider(first.Cost(j, state) +
                                   (state == State::ExtraRun ? costs::kExtraAgain : fresh),
                               From::ExtraCharacter, state, marks);
        }
    }

    // The ways into cell (i, j) along the row: elements and characters left
    // out, or not keyed before the keying starts.
    void ConsiderLeftOut(int i, int j, Candidate& other, Candidate& missed) {
        // An element left out, but not the first of its character: the
        // first ones left out are seen from the element keyed after them,
        // with the space before the character, or as the character missed.
        if (j - 1 >= grid_.Lo(i) && j - 1 > FirstElement(Element(j - 1).character))
            other.Consider(back_[0].Cost(j - 1, State::Other) + costs::kMissingElement,
                           From::MissingElement);
        const int c = StartsAt(j);
        if (c < 1 || FirstElement(c - 1) < grid_.Lo(i))
            return;
        const int start = FirstElement(c - 1);
        if (i == 0) {
            const bool again = WayAt(i, start).Kind() == From::NotKeyed;
            other.Consider(back_[0].Cost(start, State::Other) +
                               (again ? costs::kNotKeyedAgain : costs::kNotKeyed),
                           From::NotKeyed);
            return;
        }
        const float fresh =
            costs::kMissedCharacter + (Character(c - 1).startsWord ? 0.0f : costs::kRunWithinWord);
        for (const State state : kAllStates)
            missed.Consider(back_[0].Cost(start, state) +
                                (state == State::MissedRun ? costs::kMissedAgain : fresh),
                            From::MissedCharacter, state);
    }

    // Where the keying stops: at a character boundary, the rest not keyed.
    struct End {
        int j = -1;
        State state = State::Other;
    };
    End FindEnd() {
        const RowView view = grid_.View(n_);
        End end;
        float endCost = kInfinite;
        for (int j = view.lo; j <= view.hi; ++j) {
            const int c = StartsAt(j);
            if (c < 0)
                continue;
            const int left = characters_ - c;
            const Cheapest here = view.CheapestAt(j);
            const float cost =
                here.cost +
                (left > 0 ? costs::kNotKeyed + costs::kNotKeyedAgain * static_cast<float>(left - 1)
                          : 0);
            if (cost < endCost) {
                endCost = cost;
                end = {j, here.state};
            }
        }
        return end;
    }

    AlignedStep Matched(int i, int j, Gap wanted) const {
        const KeyedMark& mark = Mark(i - 1);
        const bool dah = Element(j - 1).dah;
        return {Step::Match,
                i - 1,
                j - 1,
                -1,
                MayReadAs(mark, dah) ? dah : mark.dah,
                i > 1 ? Heard(mark, wanted) : mark.gap};
    }

    AlignedStep ExtraMark(int k, int j, Gap wanted) const {
        return {Step::Extra, k, j, -1, Mark(k).dah, Heard(Mark(k), wanted)};
    }

    // One step back from cell (i, j) in the state it was reached in.
    void StepBack(int& i, int& j, State& state, std::vector<AlignedStep>& steps) {
        const Way way = WayAt(i, j);
        if (state == State::MissedRun) {
            const int c = StartsAt(j) - 1;
            steps.push_back({Step::MissedCharacter, -1, -1, c});
            j = FirstElement(c);
            state = way.MissedFrom();
            return;
        }
        if (state == State::ExtraRun) {
            const int first = i - way.ExtraMarks();
            for (int k = i - 1; k > first; --k)
                steps.push_back(ExtraMark(k, j, Gap::Element));
            const KeyedMark& mark = Mark(first);
            steps.push_back(ExtraMark(first, j, mark.gap == Gap::Element ? mark.gapOr : mark.gap));
            i = first;
            state = way.ExtraFrom();
            return;
        }
        state = way.OtherFrom();
        switch (way.Kind()) {
        case From::Match: {
            const int start = FirstElement(Element(j - 1).character);
            steps.push_back(
                Matched(i, j, start < j - 1 ? Gap::Element : GapWantedBefore(i - 1, start, state)));
            --i;
            --j;
            break;
        }
        case From::MatchAfterMissing: {
            const int start = FirstElement(Element(j - 1).character);
            steps.push_back(Matched(i, j, GapWantedBefore(i - 1, start, state)));
            for (int e = j - 2; e >= start; --e)
                steps.push_back({Step::MissingElement, -1, e, -1});
            --i;
            j = start;
            break;
        }
        case From::Extra:
            steps.push_back(ExtraMark(i - 1, j, Gap::Element));
            --i;
            break;
        case From::ExtraLeading:
            steps.push_back(ExtraMark(i - 1, j, GapWantedBefore(i - 1, j, state)));
            --i;
            break;
        case From::MissingElement:
            steps.push_back({Step::MissingElement, -1, j - 1, -1});
            --j;
            break;
        default: { // not keyed
            const int c = StartsAt(j) - 1;
            steps.push_back({Step::NotKeyed, -1, -1, c});
            j = FirstElement(c);
            break;
        }
        }
    }

    std::vector<AlignedStep> TraceBack() {
        const End end = FindEnd();
        std::vector<AlignedStep> steps;
        for (int c = characters_ - 1; end.j >= 0 && c >= StartsAt(end.j); --c)
            steps.push_back({Step::NotKeyed, -1, -1, c});
        int i = n_, j = end.j;
        State state = end.state;
        while (j >= 0) {
            const From kind = WayAt(i, j).Kind();
            if (state == State::Other && (kind == From::Start || kind == From::None))
                break;
            StepBack(i, j, state, steps);
        }
        std::reverse(steps.begin(), steps.end());
        return steps;
    }

    const Target& target_;
    const std::vector<KeyedMark>& marks_;
    const int n_, m_, characters_;
    std::vector<int> startsAt_; // the character that starts at each element boundary, or -1
    AlignmentGrid grid_;
    // The costs of this row and the ones before it, back_[k] of row i - k.
    std::array<RowView, AlignmentGrid::kRowsKept> back_{};
    // This row's: the runs of marks ending with its mark that may be a
    // character of their own, by their length.
    std::vector<int> extraCharacterLengths_;
};

} // namespace

std::vector<AlignedStep> Align(const Target& target, const std::vector<KeyedMark>& marks) {
    return Aligner(target, marks).Run();
}

} // namespace practice
