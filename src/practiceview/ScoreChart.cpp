// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practiceview/ScoreChart.h"

#include "fist/MorseTiming.h"
#include "fist/Timeline.h"
#include "practice/TargetText.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace practiceview {

namespace {

struct LoggedInterval {
    int segment = 0;
    fist::Interval interval;
};

// Every mark and space of the attempt in the order of its lines.
std::vector<LoggedInterval> IntervalsInLineOrder(const fist::Timeline& timeline) {
    // Segments are taken in order, with each segment's intervals in turn. KeyedBetween's
    // lower_bound expects this order to run by ascending fromLine.
    std::vector<LoggedInterval> intervals;
    for (std::size_t s = 0; s < timeline.segments.size(); ++s)
        for (const fist::Interval& interval : timeline.segments[s].intervals)
            intervals.push_back({static_cast<int>(s), interval});
    return intervals;
}

// The marks logged from firstLine to lastLine and the spaces between them,
// as the chart lays out a character; nullopt when there are none.
std::optional<fist::DecodedCharacter> KeyedBetween(const std::vector<LoggedInterval>& intervals,
                                                   int firstLine, int lastLine) {
    // The scan starts at the first interval whose fromLine is at least firstLine. It stops at the
    // first interval whose toLine passes lastLine.
    auto at = std::lower_bound(
        intervals.begin(), intervals.end(), firstLine,
        [](const LoggedInterval& logged, int line) { return logged.interval.fromLine < line; });
    fist::DecodedCharacter keyed;
    // A space is kept only once a mark has been seen, and it becomes a gap only when another mark
    // follows. A space before the first mark, or after the last, is dropped. When spaces come in a
    // row, only the last one's length is kept, and two marks with no space between them get 0.
    std::optional<std::int64_t> pendingSpaceMs;
    for (; at != intervals.end() && at->interval.toLine <= lastLine; ++at) {
        const fist::Interval& interval = at->interval;
        if (!interval.mark) {
            if (!keyed.marksMs.empty())
                pendingSpaceMs = interval.lengthMs;
            continue;
        }
        if (keyed.marksMs.empty()) {
            keyed.startMs = interval.startMs;
            keyed.segment = at->segment;
        } else if (at->segment != keyed.segment) {
            break; // a character never spans a restarted time base
        } else {
            keyed.spacesMs.push_back(pendingSpaceMs.value_or(0));
        }
        pendingSpaceMs.reset();
        keyed.marksMs.push_back(interval.lengthMs);
        keyed.endMs = interval.startMs + interval.lengthMs;
    }
    if (keyed.marksMs.empty())
        return std::nullopt;
    return keyed;
}

struct Placed {
    fist::DecodedCharacter character;
    int scoreCharacter = -1; // the text's character it shows, or -1
    int error = -1;          // the error of keying of its own it shows, or -1
};

bool IsKeyingOfItsOwn(practice::Fault kind) {
    return kind == practice::Fault::ExtraKeying || kind == practice::Fault::KeyedTwice;
}

// The text's characters as keyed, and those left out of a word that was
// keyed, placed where the one before them ended.
std::vector<Placed> PlaceTextCharacters(const practice::Score& score,
                                        const std::vector<LoggedInterval>& intervals,
                                        double fallbackUnitMs) {
    const practice::Target target = practice::ReadTarget(score.target);
    // count takes the smaller size, so a text and a score of different lengths never index past
    // either one.
    const std::size_t count = std::min(target.characters.size(), score.characters.size());
    std::vector<std::optional<fist::DecodedCharacter>> keyed(count);
    for (std::size_t i = 0; i < count; ++i) {
        const practice::ScoredCharacter& scored = score.characters[i];
        // Characters with no log lines stay nullopt.
        if (scored.firstLine >= 0)
            keyed[i] = KeyedBetween(intervals, scored.firstLine, scored.lastLine);
    }

    std::vector<Placed> placed;
    // A word ends just before the next character that starts a word. A word with no keyed
    // character is not placed at all.
    for (std::size_t wordStart = 0; wordStart < count;) {
        std::size_t wordEnd = wordStart + 1;
        while (wordEnd < count && !target.characters[wordEnd].startsWord)
            ++wordEnd;
        const bool wordKeyed =
            std::any_of(keyed.begin() + static_cast<std::ptrdiff_t>(wordStart),
                        keyed.begin() + static_cast<std::ptrdiff_t>(wordEnd),
                        [](const auto& character) { return character.has_value(); });
        for (std::size_t i = wordStart; wordKeyed && i < wordEnd; ++i) {
            const practice::ScoredCharacter& scored = score.characters[i];
            fist::DecodedCharacter character;
            if (keyed[i]) {
                character = *keyed[i];
                character.firstLine = scored.firstLine;
                character.lastLine = scored.lastLine;
            } else if (i > wordStart) {
                // After the word's character before it, keyed or not.
                character.startMs = character.endMs = placed.back().character.endMs;
                character.segment = placed.back().character.segment;
            } else {
                // A word's first character left out: where its first keyed
                // character starts, so the word's ideal run starts there.
                const auto next =
                    std::find_if(keyed.begin() + static_cast<std::ptrdiff_t>(i), keyed.end(),
                                 [](const auto& c) { return c.has_value(); });
                character.startMs = character.endMs = (*next)->startMs;
                character.segment = (*next)->segment;
            }
            character.text = scored.text;
            character.pattern = scored.pattern;
            // When the character has no local unit, the unit of the tracked WPM is used instead,
            // which is 0 when there is no WPM.
            character.unitMs = scored.unitMs > 0 ? scored.unitMs : fallbackUnitMs;
            character.startsWord = target.characters[i].startsWord;
            placed.push_back({character, static_cast<int>(i), -1});
        }
        wordStart = wordEnd;
    }
    return placed;
}

} // namespace

ScoreChart MakeScoreChart(const practice::Score& score, const keylog::LogSource& attempt,
                          int firstLine) {
    const std::vector<LoggedInterval> intervals = IntervalsInLineOrder(fist::ReadTimeline(attempt));
    // fallbackUnitMs is 0 when the score has no WPM.
    const double fallbackUnitMs = score.wpm > 0 ? fist::timing::UnitMs(score.wpm) : 0;
    std::vector<Placed> placed = PlaceTextCharacters(score, intervals, fallbackUnitMs);

    // An extra or repeated keying that has log lines becomes a chart character of its own. It
    // shows what was read, or "?" when nothing was.
    for (std::size_t e = 0; e < score.errors.size(); ++e) {
        const practice::ScoringError& error = score.errors[e];
        if (!IsKeyingOfItsOwn(error.kind) || error.firstLine < 0)
            continue;
        std::optional<fist::DecodedCharacter> keyed =
            KeyedBetween(intervals, error.firstLine, error.lastLine);
        if (!keyed)
            continue;
        keyed->text = error.keyed.empty() ? "?" : error.keyed;
        keyed->firstLine = error.firstLine;
        keyed->lastLine = error.lastLine;
        keyed->unitMs = fallbackUnitMs;
        keyed->startsWord = true;
        placed.push_back({*keyed, -1, static_cast<int>(e)});
    }
    // In the order keyed: the chart's spans follow each other.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return std::pair(a.character.segment, a.character.startMs) <
               std::pair(b.character.segment, b.character.startMs);
    });

    auto shown = std::make_shared<fist::Analysis>();
    // chartIndexOfCharacter maps a score character to its chart position, and it stays -1 for
    // words that were not placed.
    std::vector<int> chartIndexOfCharacter(score.characters.size(), -1);
    ScoreChart chart;
    chart.characterOfError.assign(score.errors.size(), -1);
    for (std::size_t c = 0; c < placed.size(); ++c) {
        Placed& place = placed[c];
        if (place.scoreCharacter >= 0)
            chartIndexOfCharacter[static_cast<std::size_t>(place.scoreCharacter)] =
                static_cast<int>(c);
        if (place.error >= 0)
            chart.characterOfError[static_cast<std::size_t>(place.error)] = static_cast<int>(c);
        fist::DecodedCharacter& character = place.character;
        // The chart names the text box's lines.
        if (character.firstLine >= 0) {
            character.firstLine += firstLine;
            character.lastLine += firstLine;
        }
        shown->characters.push_back(std::move(character));
    }
    // An error without a chart character of its own points at the chart position of its target
    // character. It stays -1 when that character is not shown or its index is out of range.
    for (std::size_t e = 0; e < score.errors.size(); ++e) {
        const int index = score.errors[e].index;
        if (chart.characterOfError[e] < 0 && index >= 0 &&
            static_cast<std::size_t>(index) < chartIndexOfCharacter.size())
            chart.characterOfError[e] = chartIndexOfCharacter[static_cast<std::size_t>(index)];
    }
    // The model shares ownership of the Analysis built above.
    chart.model = analysisview::KeyChartModel(std::move(shown),
                                              analysisview::KeyChartModel::IdealLane::WordsAsRuns);
    return chart;
}

} // namespace practiceview
