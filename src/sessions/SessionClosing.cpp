// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/SessionClosing.h"

#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "log/KeyingLog.h"
#include "log/TextLog.h"
#include "practice/ScoreFigures.h"
#include "practice/Scorer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace sessions {

namespace {

nlohmann::json FigureObject(const std::vector<fist::Figure>& figures) {
    nlohmann::json object = nlohmann::json::object();
    for (const fist::Figure& figure : figures) {
        object[figure.key] = figure.value;
        if (!figure.spreadKey.empty())
            object[figure.spreadKey] = figure.spread;
    }
    return object;
}

// From the first key change to the last, over every time base.
std::int64_t KeyedLengthMs(const std::vector<KeyChange>& changes) {
    std::int64_t length = 0;
    for (std::size_t i = 1; i < changes.size(); ++i)
        length += std::max<std::int64_t>(0, changes[i].timeMs - changes[i - 1].timeMs);
    return length;
}

struct CharacterResult {
    std::string character;
    int count = 0;
    std::optional<int> right;
    double meanErrorUnits = 0;
};

void StoreCharacterResults(Connection& connection, std::int64_t id,
                           const std::vector<CharacterResult>& results) {
    Statement clear(connection, "DELETE FROM character_results WHERE session_id = ?");
    clear.Bind(1, id).Run();
    Statement insert(connection, "INSERT INTO character_results(session_id, character, count, "
                                 "right, mean_error_units) VALUES(?, ?, ?, ?, ?)");
    for (const CharacterResult& result : results) {
        insert.Bind(1, id).Bind(2, result.character).Bind(3, std::int64_t{result.count});
        if (result.right)
            insert.Bind(4, std::int64_t{*result.right});
        else
            insert.BindNull(4);
        insert.Bind(5, result.meanErrorUnits).Run();
    }
}

} // namespace

std::string LogText(const std::vector<KeyChange>& changes) {
    std::string text;
    text.reserve(changes.size() * 10);
    for (const KeyChange& change : changes)
        text +=
            keylog::FormatLogLine(static_cast<std::int32_t>(change.timeMs), change.down ? 1 : 0) +
            "\n";
    return text;
}

namespace {

// The analysis' figures, and for a keyer's session how the paddles were worked.
std::string FiguresJson(const fist::Analysis& analysis, const std::vector<KeyChange>& changes,
                        const std::optional<KeyerTaken>& keyed) {
    nlohmann::json figures = FigureObject(fist::FigureTable(analysis));
    if (keyed && !keyed->contacts.empty()) {
        const keyer::PaddleWork work =
            keyer::WorkOf(keyed->contacts, keyer::MarksOf(changes), keyed->settings);
        nlohmann::json paddles = {{"keyer", std::string(keyer::NameOf(keyed->settings.mode))},
                                  {"marks", work.marks},
                                  {"releases", work.releases}};
        for (const fist::Figure& figure : keyer::PaddleFigures(work))
            paddles[figure.key] = figure.value;
        figures["paddles"] = std::move(paddles);
    }
    return figures.dump();
}

} // namespace

void CloseSession(Connection& connection, std::int64_t id, SessionState state,
                  std::int64_t endedUtcMs, const std::vector<KeyChange>& changes,
                  const std::optional<DrillTaken>& drill, const std::optional<KeyerTaken>& keyed) {
    const keylog::TextLog log(LogText(changes));
    const fist::Analysis analysis = fist::Analyze(log);
    std::optional<double> wpm;
    if (!analysis.Empty())
        wpm = analysis.wpm;

    std::vector<CharacterResult> results;
    std::string drillJson, scoreJson;
    std::optional<double> accuracy;
    if (drill) {
        const practice::Score score = practice::ScoreKeying(log, drill->target);
        drillJson = DrillJson(*drill);
        nlohmann::json object = FigureObject(practice::ScoreFigures(score));
        object["keyed_text"] = score.keyedText;
        object["errors"] = nlohmann::json::array();
        for (const practice::ScoringError& error : score.errors)
            object["errors"].push_back({{"index", error.index},
                                        {"kind", practice::FaultName(error.kind)},
                                        {"cause", error.cause}});
        scoreJson = object.dump();
        if (score.marks > 0)
            accuracy = score.accuracyPct;
        for (const practice::CharacterTally& tally : score.perCharacter)
            results.push_back({tally.text, tally.count, tally.right, tally.meanErrorUnits});
    } else {
        for (const fist::CharacterStats& stats : analysis.perCharacter)
            results.push_back({stats.text, stats.count, std::nullopt, stats.meanErrorUnits});
    }

    Statement close(connection, "UPDATE sessions SET state = ?, ended_utc_ms = ?, changes = ?, "
                                "figures = ?, drill = ?, score = ?, wpm = ?, accuracy_pct = ?, "
                                "length_ms = ?, writer_pid = NULL, writer_start = NULL "
                                "WHERE id = ?");
    close.Bind(1, NameOf(state))
        .Bind(2, endedUtcMs)
        .Bind(3, static_cast<std::int64_t>(changes.size()))
        .Bind(4, FiguresJson(analysis, changes, keyed));
    if (drill)
        close.Bind(5, drillJson).Bind(6, scoreJson);
    else
        close.BindNull(5).BindNull(6);
    close.Bind(7, wpm).Bind(8, accuracy).Bind(9, KeyedLengthMs(changes)).Bind(10, id).Run();
    StoreCharacterResults(connection, id, results);
}

} // namespace sessions
