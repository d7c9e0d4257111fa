// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/AlignedMarks.h"

namespace practice {

namespace {

// Turns the steps into lookups both ways. Extra and MissingElement steps set nothing here, so
// their marks and elements keep -1; the steps must come from aligning these same marks against
// this target.
AlignedMarks Index(const Target& target, const std::vector<KeyedMark>& marks,
                   const std::vector<AlignedStep>& steps) {
    AlignedMarks a;
    a.elementMark.assign(target.elements.size(), -1);
    a.markElement.assign(marks.size(), -1);
    a.markCharacter.assign(marks.size(), -1);
    a.missed.assign(target.characters.size(), false);
    a.notKeyed.assign(target.characters.size(), false);
    for (const AlignedStep& step : steps) {
        if (step.step == Step::Match) {
            a.elementMark[static_cast<std::size_t>(step.element)] = step.mark;
            a.markElement[static_cast<std::size_t>(step.mark)] = step.element;
            a.markCharacter[static_cast<std::size_t>(step.mark)] =
                target.elements[static_cast<std::size_t>(step.element)].character;
        } else if (step.step == Step::MissedCharacter) {
            a.missed[static_cast<std::size_t>(step.character)] = true;
        } else if (step.step == Step::NotKeyed) {
            a.notKeyed[static_cast<std::size_t>(step.character)] = true;
        }
    }
    return a;
}

// Each run of extra marks: its head joins the character before when no gap
// parts them, its tail the character after likewise, and what is left
// stands alone.
void AttachExtraMarks(const std::vector<KeyedMark>& marks, AlignedMarks& a) {
    const int n = static_cast<int>(marks.size());
    // True when the space before mark k is an element space with no restart of the time base, so
    // mark k and the one before it belong together.
    const auto joined = [&](int k) {
        return !marks[static_cast<std::size_t>(k)].restart &&
               marks[static_cast<std::size_t>(k)].gap == Gap::Element;
    };
    // A matched mark is skipped; an unmatched one opens a run that ends just before the next
    // matched mark.
    for (int start = 0; start < n;) {
        if (a.markElement[static_cast<std::size_t>(start)] >= 0) {
            ++start;
            continue;
        }
        int end = start;
        while (end + 1 < n && a.markElement[static_cast<std::size_t>(end + 1)] < 0)
            ++end;
        int first = start, last = end;
        // The mark before a run is matched, so it has a character; the head joins it while the
        // spaces stay element spaces.
        if (start > 0 && a.markCharacter[static_cast<std::size_t>(start - 1)] >= 0) {
            const int owner = a.markCharacter[static_cast<std::size_t>(start - 1)];
            while (first <= last && joined(first))
                a.markCharacter[static_cast<std::size_t>(first++)] = owner;
        }
        if (end + 1 < n && a.markCharacter[static_cast<std::size_t>(end + 1)] >= 0) {
            const int owner = a.markCharacter[static_cast<std::size_t>(end + 1)];
            // joined(last + 1) tests the space after last. With marks 0 and 4 matched, and element
            // spaces only before 3 and 4, marks 3 and 2 take mark 4's character, and 1..1 stays
            // free.
            while (last >= first && joined(last + 1))
                a.markCharacter[static_cast<std::size_t>(last--)] = owner;
        }
        if (first <= last)
            a.freeRuns.push_back({first, last});
        start = end + 1;
    }
}

} // namespace

// Only Match and Extra steps carry a mark; their reading of it replaces the keyed one, in the same
// order.
std::vector<KeyedMark> HeardMarks(const std::vector<KeyedMark>& marks,
                                  const std::vector<AlignedStep>& steps) {
    std::vector<KeyedMark> heard = marks;
    for (const AlignedStep& step : steps) {
        if (step.mark < 0)
            continue;
        KeyedMark& mark = heard[static_cast<std::size_t>(step.mark)];
        mark.dah = step.dah;
        mark.gap = step.gap;
    }
    return heard;
}

// Counts extra marks attached to a character, so it needs MatchMarks first.
int AlignedMarks::CharacterBefore(int mark) const {
    for (int k = mark - 1; k >= 0; --k)
        if (markCharacter[static_cast<std::size_t>(k)] >= 0)
            return markCharacter[static_cast<std::size_t>(k)];
    return -1;
}

// Skips every extra mark, attached or not.
int AlignedMarks::CharacterAfter(int mark) const {
    for (std::size_t k = static_cast<std::size_t>(mark) + 1; k < markElement.size(); ++k)
        if (markElement[k] >= 0)
            return markCharacter[k];
    return -1;
}

AlignedMarks MatchMarks(const Target& target, const std::vector<KeyedMark>& marks,
                        const std::vector<AlignedStep>& steps) {
    AlignedMarks a = Index(target, marks, steps);
    AttachExtraMarks(marks, a);
    // Filled after attaching, so each list holds matched and attached marks, in keying order.
    a.ownMarks.resize(target.characters.size());
    for (std::size_t k = 0; k < marks.size(); ++k)
        if (const int c = a.markCharacter[k]; c >= 0)
            a.ownMarks[static_cast<std::size_t>(c)].push_back(static_cast<int>(k));
    return a;
}

} // namespace practice
