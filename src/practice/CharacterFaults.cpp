// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/CharacterFaults.h"

#include "fist/Morse.h"
#include "fist/MorseTiming.h"
#include "practice/FaultWording.h"
#include "practice/KeyedReading.h"

#include <utility>

namespace practice {

namespace {

// The ideal length in units of a dah or a dit, taken from the shared Morse timing; the wrong and
// missing element faults report it as their ideal figure.
double IdealElementUnits(bool dah) {
    return dah ? fist::timing::kDahUnits : fist::timing::kDitUnits;
}

// What the faults of one character share.
struct Judged {
    // Judged holds only references to the caller's data, so it lives for one CharacterFaults call;
    // every fault found is appended through faults to the vector that call returns.
    const Target& target;
    const std::vector<KeyedMark>& marks;
    const AlignedMarks& aligned;
    const KeyedCharacter& keyed;
    std::vector<ScoringError>& faults;

    // Indexes marks unchecked: k must be a real mark index, which is why callers test for a
    // negative mark before calling it.
    const KeyedMark& Mark(int k) const { return marks[static_cast<std::size_t>(k)]; }
    // keyed.index must lie within target.characters; ownMarks is indexed by the same number in
    // Own.
    const TargetCharacter& Character() const {
        return target.characters[static_cast<std::size_t>(keyed.index)];
    }
    // The indices of the marks the alignment gave to this character; both ReadKeyedCharacter and
    // GapBefore read its front, so it must hold at least one.
    const std::vector<int>& Own() const {
        return aligned.ownMarks[static_cast<std::size_t>(keyed.index)];
    }
    // Every fault of one character carries the same index, target text and keyed text, so only the
    // kind, cause, figures and line span differ between them.
    void Fault(practice::Fault kind, std::string cause, double measured, double ideal,
               int firstLine, int lastLine) const {
        faults.push_back({keyed.index, Character().text, keyed.scored.keyedText, kind,
                          std::move(cause), measured, ideal, firstLine, lastLine});
    }
};

// An element's index in target.elements is the character's firstElement plus its place in the
// pattern; elementMark gives the mark aligned with it, negative when none. Unaligned elements are
// left to MissingElements, so this reports one fault for each element whose aligned mark is of the
// other kind, with the mark's measured units against the ideal.
void WrongElements(const Judged& j) {
    const TargetCharacter& character = j.Character();
    for (std::size_t e = 0; e < character.pattern.size(); ++e) {
        const int element = character.firstElement + static_cast<int>(e);
        const bool dah = j.target.elements[static_cast<std::size_t>(element)].dah;
        const int k = j.aligned.elementMark[static_cast<std::size_t>(element)];
        if (k < 0 || j.Mark(k).dah == dah)
            continue;
        const KeyedMark& mark = j.Mark(k);
        j.Fault(Fault::WrongElement,
                j.keyed.keyedAs + ": a " + ElementName(mark.dah) + " of " + Units(mark.units) +
                    " units where " + character.text + " has a " + ElementName(dah),
                mark.units, IdealElementUnits(dah), mark.fromLine, mark.toLine);
    }
}

// The bool dah indexes the counts, 0 for dits and 1 for dahs, so at most two faults come out, one
// per kind, each spanning the whole character. For a pattern of dit, dah, dit with the dah
// unaligned the counts are {0, 1} and one dah fault follows. Nothing was keyed, so the measured
// figure is 0.
void MissingElements(const Judged& j) {
    const TargetCharacter& character = j.Character();
    int missing[2] = {0, 0}; // dits, dahs
    for (std::size_t e = 0; e < character.pattern.size(); ++e) {
        const int element = character.firstElement + static_cast<int>(e);
        if (j.aligned.elementMark[static_cast<std::size_t>(element)] < 0)
            ++missing[j.target.elements[static_cast<std::size_t>(element)].dah];
    }
    for (const bool dah : {false, true})
        if (missing[dah] > 0)
            j.Fault(Fault::MissingElement,
                    j.keyed.keyedAs + ": " + Counted(missing[dah], ElementName(dah), "too few"), 0,
                    IdealElementUnits(dah), j.keyed.scored.firstLine, j.keyed.scored.lastLine);
}

// A mark of this character counts as extra when markElement gives it no element. longest is taken
// over both kinds together, so a dit fault and a dah fault of one character report the same
// measured length; the ideal is 0.
void ExtraElements(const Judged& j) {
    int extra[2] = {0, 0}; // dits, dahs
    double longest = 0;
    for (int k : j.Own())
        if (j.aligned.markElement[static_cast<std::size_t>(k)] < 0) {
            ++extra[j.Mark(k).dah];
            longest = std::max(longest, j.Mark(k).units);
        }
    for (const bool dah : {false, true})
        if (extra[dah] > 0)
            j.Fault(Fault::ExtraElement,
                    j.keyed.keyedAs + ": " + Counted(extra[dah], ElementName(dah), "too many"),
                    longest, 0, j.keyed.scored.firstLine, j.keyed.scored.lastLine);
}

// Each gap inside it long enough to end a character, or a restart.
void Splits(const Judged& j) {
    // Each mark is compared with the one before it among the character's own marks, so a character
    // of one mark has no split.
    const std::vector<int>& own = j.Own();
    for (std::size_t k = 1; k < own.size(); ++k) {
        const KeyedMark& mark = j.Mark(own[k]);
        const KeyedMark& before = j.Mark(own[k - 1]);
        // Marks that are not neighbours in the keyed sequence are skipped, since a mark of another
        // character or none lies between them; so is a plain element gap. What remains is a
        // restart or a gap long enough to end a character, measured against the element space.
        if (own[k] != own[k - 1] + 1 || (!mark.restart && mark.gap == Gap::Element))
            continue;
        j.Fault(Fault::Split,
                j.keyed.keyedAs +
                    (mark.restart
                         ? std::string(": the keying restarted inside the character")
                         : ": a " + Units(mark.gapUnits) + "-unit gap inside the character"),
                mark.gapUnits, fist::timing::kElementSpaceUnits, before.toLine, mark.fromLine);
    }
}

// The space before it, when the mark before it keys the character before.
void GapBefore(const Judged& j, const std::vector<ScoredCharacter>& scoredBefore) {
    const int c = j.keyed.index;
    const TargetCharacter& character = j.Character();
    const ScoredCharacter& scored = j.keyed.scored;
    // The character's first mark; the gap before it is the gap this mark records.
    const int first = j.Own().front();
    // The character the previous keyed mark belongs to, -1 when this is the very first mark.
    const int previous =
        first > 0 ? j.aligned.markCharacter[static_cast<std::size_t>(first - 1)] : -1;
    const KeyedMark& mark = j.Mark(first);
    // The gap is judged only against an earlier character: a later or unassigned one, or a
    // restart, leaves nothing to compare.
    if (previous < 0 || previous >= c || mark.restart)
        return;
    // A word starts between them where this character or one left out
    // between them starts it.
    Gap ideal = Gap::Character;
    // Characters left out between the two count too: with previous 3 and c 5, characters 4 and 5
    // are checked, and if either starts a word the gap should have been a word space.
    for (int k = previous + 1; k <= c; ++k)
        if (j.target.characters[static_cast<std::size_t>(k)].startsWord)
            ideal = Gap::Word;
    // scoredBefore must already hold the character at previous, so characters have to be scored in
    // text order.
    const ScoredCharacter& before = scoredBefore[static_cast<std::size_t>(previous)];
    const std::string both = before.text + " " + character.text;
    const int fromLine = j.Mark(first - 1).toLine;
    // Gap faults name both characters, joined by a space, and span from the end of the previous
    // mark to the start of this one, with the measured gap against the ideal one.
    const auto gapFault = [&](Fault kind, std::string keyed, std::string cause) {
        j.faults.push_back({c, both, std::move(keyed), kind, std::move(cause), mark.gapUnits,
                            IdealUnits(ideal), fromLine, mark.fromLine});
    };
    const std::string between = ": the gap between them was " + Units(mark.gapUnits) + " units, ";
    // Three cases: an element gap runs the two together; a word gap breaks a word; a character gap
    // runs two words into one. Any other pairing adds no fault.
    if (mark.gap == Gap::Element) {
        // The two keyed patterns joined and read as one character, which is what the listener
        // would have heard.
        const std::string keyed(fist::TextOf(before.keyedPattern + scored.keyedPattern));
        gapFault(Fault::RunTogether, keyed,
                 both + " keyed as " + keyed + between + GapName(ideal) + " needs " +
                     Whole(IdealUnits(ideal)));
    } else if (ideal == Gap::Character && mark.gap == Gap::Word) {
        gapFault(Fault::WordBroken, before.keyedText + " " + scored.keyedText,
                 both + " keyed as two words" + between + "a character gap is 3");
    } else if (ideal == Gap::Word && mark.gap == Gap::Character) {
        gapFault(Fault::WordsRunTogether, before.keyedText + scored.keyedText,
                 both + " keyed in one word" + between + "a word gap needs 7");
    }
}

} // namespace

// keyedPattern joins the reading's patterns with nothing between them, while keyedText separates
// their texts with spaces. own must not be empty, since its front and back give the character's
// first and last lines.
KeyedCharacter ReadKeyedCharacter(const Target& target, const std::vector<KeyedMark>& marks,
                                  const AlignedMarks& aligned, int c) {
    const TargetCharacter& character = target.characters[static_cast<std::size_t>(c)];
    const std::vector<int>& own = aligned.ownMarks[static_cast<std::size_t>(c)];
    KeyedCharacter keyed;
    keyed.index = c;
    ScoredCharacter& scored = keyed.scored;
    scored.text = character.text;
    scored.pattern = character.pattern;
    const Reading reading = Read(marks, own);
    for (const std::string& pattern : reading.patterns)
        scored.keyedPattern += pattern;
    scored.keyedText = TextOfReading(reading, " ");
    scored.firstLine = marks[static_cast<std::size_t>(own.front())].fromLine;
    scored.lastLine = marks[static_cast<std::size_t>(own.back())].toLine;
    keyed.keyedAs =
        character.text + " keyed as " + PatternsShown(reading) + " (" + scored.keyedText + ")";
    return keyed;
}

std::vector<ScoringError> CharacterFaults(const Target& target, const std::vector<KeyedMark>& marks,
                                          const AlignedMarks& aligned, const KeyedCharacter& keyed,
                                          const std::vector<ScoredCharacter>& scoredBefore) {
    std::vector<ScoringError> faults;
    const Judged j{target, marks, aligned, keyed, faults};
    // The call order sets the reading order of the faults: element faults first, then splits, then
    // the gap before.
    WrongElements(j);
    MissingElements(j);
    ExtraElements(j);
    Splits(j);
    GapBefore(j, scoredBefore);
    return faults;
}

} // namespace practice
