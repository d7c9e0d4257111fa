// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/ScoreSummary.h"

#include "fist/MorseTiming.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace practice {

namespace {

// How many characters the summary names as most often wrong.
constexpr std::size_t kMostOftenWrongShown = 5;

// Speed from the tracked unit; effective speed from the standard length of
// the stretch of text keyed over the time the keying took.
void Speeds(const Target& target, const std::vector<KeyedMark>& marks, Score& score) {
    // With no marks both speeds keep whatever the score already held.
    if (marks.empty())
        return;
    double unitSum = 0;
    // The elapsed time adds up each run between restarts of the time base, leaving out the time
    // across a restart: runs from 0 to 4000 ms and, after a restart, from 100 to 2100 ms give 6000
    // ms.
    double elapsedMs = 0;
    std::int64_t runStart = marks.front().startMs;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        unitSum += marks[k].unitMs;
        if (k > 0 && marks[k].restart) {
            elapsedMs += static_cast<double>(marks[k - 1].endMs - runStart);
            runStart = marks[k].startMs;
        }
    }
    // The last run has no restart after it, so it is closed here.
    elapsedMs += static_cast<double>(marks.back().endMs - runStart);
    score.wpm = fist::timing::Wpm(unitSum / static_cast<double>(marks.size()));
    // first and last are the first and last characters of the text keyed at all; text outside them
    // adds nothing, while unkeyed characters between them still count.
    int first = -1, last = -1;
    for (std::size_t c = 0; c < score.characters.size(); ++c)
        if (!score.characters[c].keyedPattern.empty()) {
            first = first < 0 ? static_cast<int>(c) : first;
            last = static_cast<int>(c);
        }
    // Nothing keyed, or keying that took no time, leaves the effective speed as it was.
    if (first < 0 || elapsedMs <= 0)
        return;
    // The standard length: each element's dit or dah units, an element space between its elements,
    // and a character or word space before every character but the first.
    double units = 0;
    for (int c = first; c <= last; ++c) {
        const TargetCharacter& character = target.characters[static_cast<std::size_t>(c)];
        for (char element : character.pattern)
            units += element == '-' ? fist::timing::kDahUnits : fist::timing::kDitUnits;
        units +=
            fist::timing::kElementSpaceUnits * static_cast<double>(character.pattern.size() - 1);
        if (c > first)
            units += character.startsWord ? fist::timing::kWordSpaceUnits
                                          : fist::timing::kCharacterSpaceUnits;
    }
    score.effectiveWpm = fist::timing::WpmOfUnitsSent(units, elapsedMs);
}

// One tally per distinct character text, in order of first appearance; where maps each text to its
// place in perCharacter.
void Tallies(Score& score) {
    std::map<std::string, std::size_t> where;
    std::vector<double> errorSums;
    std::vector<int> timed;
    for (const ScoredCharacter& character : score.characters) {
        auto [at, added] = where.emplace(character.text, score.perCharacter.size());
        if (added) {
            score.perCharacter.push_back({character.text, 0, 0, 0});
            errorSums.push_back(0);
            timed.push_back(0);
        }
        CharacterTally& tally = score.perCharacter[at->second];
        // A character not keyed still has its tally, but adds neither to its count nor to its
        // timing.
        if (character.verdict == Verdict::NotKeyed)
            continue;
        ++tally.count;
        tally.right += character.verdict == Verdict::Right;
        if (!character.keyedPattern.empty()) {
            errorSums[at->second] += character.meanErrorUnits;
            ++timed[at->second];
        }
    }
    // wrong points into perCharacter, which grows no more after the loop above, so the pointers
    // stay valid.
    std::vector<const CharacterTally*> wrong;
    for (std::size_t t = 0; t < score.perCharacter.size(); ++t) {
        CharacterTally& tally = score.perCharacter[t];
        if (timed[t] > 0)
            tally.meanErrorUnits = errorSums[t] / timed[t];
        if (tally.right < tally.count)
            wrong.push_back(&tally);
    }
    // Sorted by wrong keyings, most first; the stable sort keeps ties in order of first
    // appearance. A keyed five times and right twice (3 wrong) comes before E keyed twice and
    // right once (1 wrong).
    std::stable_sort(wrong.begin(), wrong.end(), [](const auto* a, const auto* b) {
        return a->count - a->right > b->count - b->right;
    });
    for (std::size_t t = 0; t < wrong.size() && t < kMostOftenWrongShown; ++t)
        score.mostOftenWrong.push_back(wrong[t]->text);
}

} // namespace

// Each mark deviates from the ideal dit or dah by how it was read, and each space inside the
// character (consecutive marks, no restart, read as an element space) from the ideal element
// space. Every deviation goes both to this character and to the whole keying's totals.
void TimeCharacter(const std::vector<KeyedMark>& marks, const std::vector<int>& own,
                   ScoredCharacter& scored, TimingTotals& totals) {
    double sum = 0, unitSum = 0;
    int count = 0;
    const auto take = [&](double deviation) {
        sum += deviation;
        scored.worstErrorUnits = std::max(scored.worstErrorUnits, deviation);
        totals.worst = std::max(totals.worst, deviation);
        totals.sum += deviation;
        ++totals.count;
        ++count;
    };
    for (std::size_t k = 0; k < own.size(); ++k) {
        const KeyedMark& mark = marks[static_cast<std::size_t>(own[k])];
        unitSum += mark.unitMs;
        take(std::abs(mark.units - (mark.dah ? fist::timing::kDahUnits : fist::timing::kDitUnits)));
        if (k > 0 && own[k] == own[k - 1] + 1 && !mark.restart && mark.gap == Gap::Element)
            take(std::abs(mark.gapUnits - fist::timing::kElementSpaceUnits));
    }
    // The mean is over marks and inner spaces together, with deviations 0.1, 0.4 and 0.2 giving
    // about 0.23, while unitMs averages the marks alone.
    scored.meanErrorUnits = sum / count;
    scored.unitMs = unitSum / static_cast<double>(own.size());
}

// Reads verdicts, keyed patterns and timings, so every character must be scored and timed first;
// Tallies appends to perCharacter and mostOftenWrong, so a score is summarised once.
void Summarise(const Target& target, const std::vector<KeyedMark>& marks,
               const TimingTotals& totals, Score& score) {
    int right = 0, keyed = 0;
    for (const ScoredCharacter& character : score.characters) {
        right += character.verdict == Verdict::Right;
        keyed += character.verdict != Verdict::NotKeyed;
    }
    score.keyedCharacters = keyed;
    // Unkeyed characters count against accuracy: 36 right of 40 gives 90 %; an empty text leaves
    // it as it was.
    if (!score.characters.empty())
        score.accuracyPct = 100.0 * right / static_cast<double>(score.characters.size());
    // With nothing timed the mean deviation keeps its earlier value.
    if (totals.count > 0)
        score.meanTimingErrorUnits = totals.sum / totals.count;
    score.worstTimingErrorUnits = totals.worst;
    Speeds(target, marks, score);
    Tallies(score);
}

} // namespace practice
