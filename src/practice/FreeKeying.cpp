// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/FreeKeying.h"

#include "fist/Morse.h"
#include "practice/KeyedReading.h"

namespace practice {

namespace {

// The characters of the text, so many of them ending at character last or
// starting at character first, run together ("" where the text has not
// that many).
std::string TextEndingAt(const Target& target, int last, int count) {
    // The stretch starts at last + 1 - count, which must not fall before the first character: last
    // 2 and count 3 take characters 0 to 2, while last 1 and count 3 give "".
    if (last < 0 || last + 1 < count)
        return "";
    std::string text;
    for (int c = last + 1 - count; c <= last; ++c)
        text += target.characters[static_cast<std::size_t>(c)].text;
    return text;
}

// The same from the other side: characters first to first + count - 1, all of which must lie
// inside the text.
std::string TextStartingAt(const Target& target, int first, int count) {
    if (first < 0 || first + count > static_cast<int>(target.characters.size()))
        return "";
    std::string text;
    for (int c = first; c < first + count; ++c)
        text += target.characters[static_cast<std::size_t>(c)].text;
    return text;
}

// The run's marks have consecutive indices, so Read splits them only where their own gaps do. A
// run read as a single character equal to its neighbour on either side is filed under that
// neighbour as keyed twice; anything else is extra keying filed under the character before, -1
// when the run comes before the whole text.
void NameRun(const Target& target, const std::vector<KeyedMark>& marks, const AlignedMarks& aligned,
             FreeRun run, FreeKeyingErrors& errors) {
    std::vector<int> which;
    for (int k = run.first; k <= run.last; ++k)
        which.push_back(k);
    const Reading reading = Read(marks, which);
    const std::string keyed = TextOfReading(reading, "");
    std::string characters;
    for (const std::string& pattern : reading.patterns)
        characters += fist::TextOf(pattern);
    const int count = static_cast<int>(reading.patterns.size());
    const int before = aligned.CharacterBefore(run.first);
    const int after = aligned.CharacterAfter(run.last);
    ScoringError error;
    error.keyed = keyed;
    error.firstLine = marks[static_cast<std::size_t>(run.first)].fromLine;
    error.lastLine = marks[static_cast<std::size_t>(run.last)].toLine;
    // A neighbour index of -1, where there is no character, gives an empty string instead of
    // indexing the text.
    const auto textAt = [&](int c) {
        return c >= 0 ? target.characters[static_cast<std::size_t>(c)].text : std::string();
    };
    // The character before is tested first, so where both neighbours match, the one before takes
    // the fault.
    if (count == 1 && (characters == textAt(before) || characters == textAt(after))) {
        error.index = characters == textAt(before) ? before : after;
        error.kind = Fault::KeyedTwice;
        error.expected = textAt(error.index);
        error.cause = error.expected + " keyed twice";
        errors.twice[error.index].push_back(error);
        return;
    }
    error.index = before;
    error.kind = Fault::ExtraKeying;
    // Characters keyed again are still keying the text has nothing for, but
    // the learner will know them by this name.
    error.cause = characters == TextEndingAt(target, before, count) ||
                          characters == TextStartingAt(target, after, count)
                      ? keyed + " keyed twice"
                      : keyed + " keyed where the text has nothing" +
                            (before >= 0 ? " (after " + textAt(before) + ")" : std::string());
    errors.after[before].push_back(error);
}

} // namespace

// Each free run of the alignment is named in turn, all into the same two maps, so several runs
// beside one character gather in one list.
FreeKeyingErrors NameFreeKeying(const Target& target, const std::vector<KeyedMark>& marks,
                                const AlignedMarks& aligned) {
    FreeKeyingErrors errors;
    for (const FreeRun& run : aligned.freeRuns)
        NameRun(target, marks, aligned, run, errors);
    return errors;
}

} // namespace practice
