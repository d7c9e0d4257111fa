// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "summary/SessionSummarizer.h"

#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "fist/Timeline.h"
#include "practice/ScoreFigures.h"
#include "practice/Scorer.h"
#include "summary/KeyerJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace summary {

namespace {

// Builds one flat object keyed by figure key, with each spread under its own key. A repeated key
// keeps the last value.
nlohmann::json FigureObject(const std::vector<fist::Figure>& figures) {
    nlohmann::json object = nlohmann::json::object();
    for (const fist::Figure& figure : figures) {
        object[figure.key] = figure.value;
        if (!figure.spreadKey.empty())
            object[figure.spreadKey] = figure.spread;
    }
    return object;
}

// The analysis' figures, and for a keyer's session how the paddles were worked.
std::string FiguresJson(const fist::Analysis& analysis, const sessions::SessionToClose& session) {
    nlohmann::json figures = FigureObject(fist::FigureTable(analysis));
    // If the session's keyer JSON cannot be read (for example, when it is empty), the contacts are
    // never merged and no "paddles" object is added.
    const std::optional<keyer::KeyerSettings> settings = KeyerFromJson(session.keyerJson);
    const std::vector<keyer::ContactChange> contacts =
        settings ? MergeByTime(session.contacts) : std::vector<keyer::ContactChange>{};
    // A keyer session with no contact changes also gets no "paddles" object.
    if (!contacts.empty()) {
        const keyer::PaddleWork work =
            keyer::WorkOf(contacts, keyer::MarksOf(session.changes), *settings);
        nlohmann::json paddles = {{"keyer", std::string(keyer::NameOf(settings->mode))},
                                  {"marks", work.marks},
                                  {"releases", work.releases}};
        // These keys sit inside "paddles", which matches the "paddles" group that FigureColumns
        // uses for its paddle columns.
        for (const fist::Figure& figure : keyer::PaddleFigures(work))
            paddles[figure.key] = figure.value;
        figures["paddles"] = std::move(paddles);
    }
    return figures.dump();
}

std::string ScoreJson(const practice::Score& score) {
    nlohmann::json object = FigureObject(practice::ScoreFigures(score));
    object["keyed_text"] = score.keyedText;
    // The array is created up front, so "errors" is present even when the score has none.
    object["errors"] = nlohmann::json::array();
    for (const practice::ScoringError& error : score.errors)
        object["errors"].push_back({{"index", error.index},
                                    {"kind", practice::FaultName(error.kind)},
                                    {"cause", error.cause}});
    return object.dump();
}

} // namespace

sessions::SessionFigures Summarize(const sessions::SessionToClose& session) {
    // Read once, for the analysis and the score alike.
    const fist::Timeline timeline = fist::ReadTimeline(session.changes);
    const fist::Analysis analysis = fist::Analyze(timeline);
    sessions::SessionFigures figures;
    figures.figuresJson = FiguresJson(analysis, session);
    // When the analysis is empty, wpm keeps its default from SessionFigures.
    if (!analysis.Empty())
        figures.wpm = analysis.wpm;
    if (session.drill) {
        const practice::Score score = practice::ScoreKeying(timeline, session.drill->target);
        figures.scoreJson = ScoreJson(score);
        // Accuracy is reported only when something was keyed; with zero marks it is left at its
        // default.
        if (score.marks > 0)
            figures.accuracyPct = score.accuracyPct;
        // A drill's tallies carry how many characters were right. The free-keying branch below has
        // no target, so it sets that count to nullopt.
        for (const practice::CharacterTally& tally : score.perCharacter)
            figures.characters.push_back(
                {tally.text, tally.count, tally.right, tally.meanErrorUnits});
    } else {
        for (const fist::CharacterStats& stats : analysis.perCharacter)
            figures.characters.push_back(
                {stats.text, stats.count, std::nullopt, stats.meanErrorUnits});
    }
    return figures;
}

// The paddle's index in byPaddle becomes its keyer::Paddle value through a cast.
std::vector<keyer::ContactChange> MergeByTime(const sessions::ContactsByPaddle& byPaddle) {
    std::vector<keyer::ContactChange> merged;
    for (std::size_t paddle = 0; paddle < byPaddle.size(); ++paddle)
        for (const keylog::KeyChange& change : byPaddle[paddle])
            merged.push_back({static_cast<keyer::Paddle>(paddle), change.down, change.timeMs});
    // The stable sort keeps equal times in paddle order. For example, paddle 0 and paddle 1 both
    // at 100 ms stay with paddle 0 first.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const keyer::ContactChange& a, const keyer::ContactChange& b) {
                         return a.atMs < b.atMs;
                     });
    return merged;
}

} // namespace summary
