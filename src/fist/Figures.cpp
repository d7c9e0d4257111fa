// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Figures.h"

#include "fist/Moments.h"
#include "fist/MorseTiming.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fist {

namespace {

// The weakest characters named: as many as a person takes in at a glance.
constexpr std::size_t kWeakestShown = 5;

// The elements and spaces as the decoder read them: lengths in ms, and
// the marks against the local dit too, which drift does not move.
struct AsRead {
    Moments dits, dahs, elementSpaces, charSpaces, wordSpaces;
    // Each mark divided by its own tracked dit (e^unit), so a hand that speeds up or slows down
    // does not widen these; the dah:dit ratio comes from them.
    Moments ditsInUnits, dahsInUnits;
};

// Walks the characters in order, taking their patterns laid end to end as the marks in order, so
// the patterns together must not hold more elements than marks does.
AsRead ReadElementsAndSpaces(const std::vector<Mark>& marks,
                             const std::vector<std::int64_t>& spaceLengths,
                             const std::vector<std::size_t>& wordFirstCharacter,
                             const Analysis& analysis) {
    AsRead read;
    auto& [dits, dahs, elementSpaces, charSpaces, wordSpaces, ditsInUnits, dahsInUnits] = read;

    // A word's first character makes the character before it end a word; the first word has none
    // before it, hence w from 1 and the check against 0.
    std::vector<bool> endsWord(analysis.characters.size(), false);
    for (std::size_t w = 1; w < wordFirstCharacter.size(); ++w) {
        if (wordFirstCharacter[w] > 0)
            endsWord[wordFirstCharacter[w] - 1] = true;
    }
    std::size_t k = 0; // the mark after the character
    for (std::size_t c = 0; c < analysis.characters.size(); ++c) {
        const DecodedCharacter& character = analysis.characters[c];
        for (std::size_t e = 0; e < character.pattern.size(); ++e) {
            const double length = static_cast<double>(character.marksMs[e]);
            const bool dah = character.pattern[e] == '-';
            (dah ? dahs : dits).Add(length);
            (dah ? dahsInUnits : ditsInUnits).Add(length / std::exp(marks[k + e].unit));
            // spacesMs[e] is the space after element e inside the character; the space after its
            // last element is a character or word gap, counted below.
            if (e + 1 < character.pattern.size())
                elementSpaces.Add(static_cast<double>(character.spacesMs[e]));
        }
        k += character.pattern.size();
        // k - 1 is now the character's last mark; its space counts only if the keying goes on
        // after it, neither at a break nor at the log's last mark.
        if (k < marks.size() && !marks[k - 1].breakAfter)
            (endsWord[c] ? wordSpaces : charSpaces).Add(static_cast<double>(spaceLengths[k - 1]));
    }
    return read;
}

// Speed, ratio, weighting and the spaces in units, from the whole log.
void SetLengthFigures(const AsRead& read, Analysis& analysis) {
    const auto& [dits, dahs, elementSpaces, charSpaces, wordSpaces, ditsInUnits, dahsInUnits] =
        read;
    analysis.ditMs = dits.Mean();
    analysis.ditSdMs = dits.Sd();
    analysis.ditCv = dits.count ? analysis.ditSdMs / analysis.ditMs : 0;
    analysis.dahMs = dahs.Mean();
    analysis.dahSdMs = dahs.Sd();
    analysis.dahCv = dahs.count ? analysis.dahSdMs / analysis.dahMs : 0;
    // With no dits, the dit is inferred from the dahs at the ideal dah length.
    const double dit = dits.count ? dits.Mean() : dahs.Mean() / timing::kDahUnits;
    const double elementSpace = elementSpaces.count ? elementSpaces.Mean() : dit;
    // The unit is the mean of dit and element space, so weighting moves neither it nor the speed:
    // dits of 66 ms and element spaces of 54 ms give a unit of 60 ms and a weighting of 55 %.
    analysis.unitMs = (dit + elementSpace) / 2;
    analysis.wpm = analysis.unitMs > 0 ? timing::Wpm(analysis.unitMs) : 0;
    // Zero unless both kinds of mark occur.
    analysis.dahDitRatio = dits.count && dahs.count ? dahsInUnits.Mean() / ditsInUnits.Mean() : 0;
    analysis.weightPct = dit + elementSpace > 0 ? 100 * dit / (dit + elementSpace) : 0;
    // A unit of 1 keeps the divisions defined when no unit could be measured.
    const double unit = analysis.unitMs > 0 ? analysis.unitMs : 1;
    analysis.elementSpaceUnits = elementSpaces.Mean() / unit;
    analysis.charSpaceUnits = charSpaces.Mean() / unit;
    analysis.wordSpaceUnits = wordSpaces.Mean() / unit;
    analysis.elementSpaceSdUnits = elementSpaces.Sd() / unit;
    analysis.charSpaceSdUnits = charSpaces.Sd() / unit;
    analysis.wordSpaceSdUnits = wordSpaces.Sd() / unit;
}

// The local unit of each character: the tracked dit, scaled to the unit as
// the whole log gives it (weighting moves dits, not the unit); and the
// character's deviation from the ideal at that unit.
void SetCharacterErrors(const std::vector<Mark>& marks, const AsRead& read, Analysis& analysis) {
    const Moments& dits = read.dits;
    // The tracked unit follows the dits, which weighting stretches; with dits of 66 ms and a unit
    // of 60 ms this factor is 0.91, so a tracked dit of 66 ms gives a character unit of 60 ms.
    const double ditToUnit = dits.count ? analysis.unitMs / dits.Mean() : 1;
    std::size_t k = 0;
    {
        for (DecodedCharacter& character : analysis.characters) {
            double sum = 0;
            for (std::size_t e = 0; e < character.pattern.size(); ++e)
                sum += marks[k + e].unit;
            // The mean of the log dits, so a geometric mean of the tracked dits over the
            // character's marks.
            character.unitMs =
                std::exp(sum / static_cast<double>(character.pattern.size())) * ditToUnit;
            double worst = 0, total = 0;
            int parts = 0;
            for (std::size_t e = 0; e < character.pattern.size(); ++e) {
                const double ideal =
                    character.pattern[e] == '-' ? timing::kDahUnits : timing::kDitUnits;
                // Error in units: a dah of 200 ms at a unit of 60 ms reads 3.33 units and lies
                // 0.33 off an ideal of three.
                const double error =
                    std::abs(static_cast<double>(character.marksMs[e]) / character.unitMs - ideal);
                worst = std::max(worst, error);
                total += error;
                ++parts;
                if (e < character.spacesMs.size()) {
                    const double spaceError =
                        std::abs(static_cast<double>(character.spacesMs[e]) / character.unitMs -
                                 timing::kElementSpaceUnits);
                    worst = std::max(worst, spaceError);
                    total += spaceError;
                    ++parts;
                }
            }
            character.worstErrorUnits = worst;
            // The mean runs over marks and inner spaces together.
            character.meanErrorUnits = parts ? total / parts : 0;
            k += character.pattern.size();
        }
    }
}

// The text, the speed of each word and the effective speed: the units sent,
// in standard words, over the time the keying took.
void SetTextAndSpeed(const std::vector<Mark>& marks, const AsRead& read,
                     const std::vector<std::size_t>& wordFirstCharacter, Analysis& analysis) {
    const Moments& wordSpaces = read.wordSpaces;
    const double unit = analysis.unitMs > 0 ? analysis.unitMs : 1;
    double unitsSent = 0;
    std::int64_t elapsedMs = 0;
    int breaks = 0; // segment ends and pauses: the keying stopped there
    {
        // Needs at least one mark; each stretch of keying runs from its first mark's start to the
        // end of the mark that breaks it, and ReadMarks sets a break on each segment's last mark,
        // so the log's last stretch is counted.
        std::int64_t segmentStart = marks.front().startMs;
        for (std::size_t k = 0; k < marks.size(); ++k) {
            if (marks[k].breakAfter) {
                ++breaks;
                elapsedMs += marks[k].startMs + marks[k].lengthMs - segmentStart;
                if (k + 1 < marks.size())
                    segmentStart = marks[k + 1].startMs;
            }
        }
    }
    for (std::size_t w = 0; w < wordFirstCharacter.size(); ++w) {
        const std::size_t from = wordFirstCharacter[w];
        const std::size_t to = w + 1 < wordFirstCharacter.size() ? wordFirstCharacter[w + 1]
                                                                 : analysis.characters.size();
        // Two words with the same first character give no text and no speed entry.
        if (from == to)
            continue;
        if (!analysis.text.empty())
            analysis.text += ' ';
        double unitSum = 0;
        for (std::size_t c = from; c < to; ++c) {
            const DecodedCharacter& character = analysis.characters[c];
            analysis.text += character.text;
            unitSum += character.unitMs;
            // Each element and the space after it; the last one's space is the gap.
            for (char element : character.pattern)
                unitsSent += (element == '-' ? timing::kDahUnits : timing::kDitUnits) +
                             timing::kElementSpaceUnits;
            // The last element's element space is swapped for the gap after the character: at the
            // standard one, three and seven units, an "A" ending a word counts 2 + 4 + 6 = 12
            // units.
            unitsSent += (c + 1 < to ? timing::kCharacterSpaceUnits : timing::kWordSpaceUnits) -
                         timing::kElementSpaceUnits;
        }
        analysis.speed.push_back({analysis.characters[from].startMs,
                                  timing::Wpm(unitSum / static_cast<double>(to - from))});
    }
    // The time taken, with a word space as this sender spaces words where
    // the keying stopped: after the last word, and at each break.
    const double elapsed =
        static_cast<double>(elapsedMs) +
        breaks * (wordSpaces.count ? wordSpaces.Mean() : timing::kWordSpaceUnits * unit);
    analysis.farnsworthWpm = elapsed > 0 ? timing::WpmOfUnitsSent(unitsSent, elapsed) : 0;
    // At least four words so each quarter holds one; eight words with a first quarter summing to
    // 40 WPM and a last one to 44 WPM give a drift of +10 %.
    if (analysis.speed.size() >= 4) {
        const std::size_t quarter = analysis.speed.size() / 4;
        double early = 0, late = 0;
        for (std::size_t i = 0; i < quarter; ++i) {
            early += analysis.speed[i].wpm;
            late += analysis.speed[analysis.speed.size() - 1 - i].wpm;
        }
        analysis.driftPct = early > 0 ? 100 * (late - early) / early : 0;
    }
}

// Per character, and the weakest.
void SetCharacterStats(Analysis& analysis) {
    std::map<std::string, std::size_t> index;
    for (const DecodedCharacter& character : analysis.characters) {
        // Characters read as "*" are left out of the statistics.
        if (character.text == "*")
            continue;
        // index maps each text to its entry, so perCharacter keeps the order of first appearance.
        auto [it, added] = index.emplace(character.text, analysis.perCharacter.size());
        if (added)
            analysis.perCharacter.push_back({character.text, 0, 0, 0});
        CharacterStats& stats = analysis.perCharacter[it->second];
        stats.meanErrorUnits += character.meanErrorUnits;
        stats.worstErrorUnits = std::max(stats.worstErrorUnits, character.worstErrorUnits);
        ++stats.count;
    }
    // Every entry was counted when it was made, so count is at least one.
    for (CharacterStats& stats : analysis.perCharacter)
        stats.meanErrorUnits /= stats.count;
    // perCharacter gains no entries after this, so the pointers keep pointing at its elements.
    std::vector<const CharacterStats*> ranked;
    for (const CharacterStats& stats : analysis.perCharacter)
        ranked.push_back(&stats);
    // Highest mean error first; the stable sort leaves ties in order of first appearance.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const CharacterStats* a, const CharacterStats* b) {
                         return a->meanErrorUnits > b->meanErrorUnits;
                     });
    for (std::size_t i = 0; i < ranked.size() && i < kWeakestShown; ++i)
        analysis.weakest.push_back(ranked[i]->text);
}

} // namespace

// Runs the steps in an order they depend on: SetLengthFigures sets unitMs, which
// SetCharacterErrors scales each character's unit to; SetTextAndSpeed reads those character units
// for each word's speed; SetCharacterStats ranks by the errors. Text, speed, perCharacter and
// weakest are appended to, not cleared, so analysis should start without them.
void MeasureFist(const std::vector<Mark>& marks, const std::vector<std::int64_t>& spaceLengths,
                 const std::vector<std::size_t>& wordFirstCharacter, Analysis& analysis) {
    const AsRead read = ReadElementsAndSpaces(marks, spaceLengths, wordFirstCharacter, analysis);
    SetLengthFigures(read, analysis);
    SetCharacterErrors(marks, read, analysis);
    SetTextAndSpeed(marks, read, wordFirstCharacter, analysis);
    SetCharacterStats(analysis);
}

} // namespace fist
