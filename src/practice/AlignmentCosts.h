// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// The costs of the edits that turn the text's ideal keying into what was
// keyed; the alignment is the cheapest sum. They are weighed against each
// other so that the explanation a teacher would give wins.
namespace practice::costs {

// An element of the wrong kind is one slip of the hand, cheaper than the
// element missing and another one extra (5), which explain the same marks.
inline constexpr float kWrongElement = 2.0f;
// An element left out or one too many.
inline constexpr float kMissingElement = 2.5f;
inline constexpr float kExtraElement = 2.5f;
// A space a receiver reads as another kind (two characters run together, a
// character split, a word broken or run into the next): the commonest fault
// of a learner, and it leaves every element in place, so it is cheaper than
// any element edit; otherwise "T U" keyed as X would read as T with extra
// elements and U missing.
inline constexpr float kWrongGap = 1.5f;
// A character left out whole is one slip, whatever its length: cheaper than
// its elements left out one by one once it has two (5), and dearer than a
// character not keyed (below), which is what the text's ends are.
inline constexpr float kMissedCharacter = 3.0f;
// Each further character of a run left out costs less: a word or a phrase
// skipped is one slip, not one a character, and must beat reading the next
// word's first characters as the skipped ones keyed badly ("CQ DE DL1ABC"
// keyed as CQ DL1ABC is DE missed, not D right and E D run together). No
// more than a character not keyed costs at the text's ends (below), or a
// long word skipped near them would read as the keying starting late or
// stopping early at a character keyed badly ("UR CALL? <KN>" keyed as UR
// <KN> as C keyed as <KN>, then nothing).
inline constexpr float kMissedAgain = 0.5f;
// A character keyed where the text has none, and each further one of a run:
// the mirror of a run left out, so that a word keyed twice is one slip
// beside its neighbours, not their elements too many.
inline constexpr float kExtraCharacter = 3.0f;
inline constexpr float kExtraAgain = 1.0f;
// A word keyed twice reads as the same run of characters keyed in addition
// whether the run is taken as the second keying of the word or as the end
// of the first and the start of the second; a word skipped whose next word
// starts alike ("NINETY NINE" keyed as NINE) reads as the same run left out
// whether it is the word or its end and the start of the next. The whole
// word is the slip a teacher names, so a run that starts inside a word costs
// this much more: a tie-breaker, less than any edit.
inline constexpr float kRunWithinWord = 0.25f;
// Characters before the keying starts or after it stops are not keyed, not
// errors, yet they cost nearly as much as a character missed: were they
// cheap, stopping after a wrong character would beat a word skipped ("CQ DE
// K" keyed as CQ K would read as D keyed as K, then nothing). Below a
// character missed, so that where no mark is left the text is not keyed.
inline constexpr float kNotKeyed = 2.5f;
// The further characters of the same end cost less, as a run left out
// does, and less than such a run: where no mark is left, stopping early
// (or starting late) beats any number of characters missed.
inline constexpr float kNotKeyedAgain = 0.5f;
// How far a mark lies from the ideal of the element it keys (squared log
// ratio, weighted, capped): only a tie-breaker between explanations with
// the same edits, never an error by itself; the cap keeps a wild mark from
// costing more than an edit would.
inline constexpr float kTimingWeight = 0.2f;
inline constexpr float kMostTiming = 0.5f;

} // namespace practice::costs
