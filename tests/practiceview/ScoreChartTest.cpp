// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practiceview/ScoreChart.h"
#include "fist/MorseTiming.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Lanes {
    int keyed = 0;
    int ideal = 0;
};

// How many bars each lane has for the chart's character.
Lanes BarsOf(const analysisview::KeyChartModel& model, int character) {
    const auto count = [character](const std::vector<analysisview::Bar>& lane) {
        return static_cast<int>(std::count_if(
            lane.begin(), lane.end(), [&](const auto& bar) { return bar.character == character; }));
    };
    return {count(model.Keyed()), count(model.Ideal())};
}

int IndexOf(const analysisview::KeyChartModel& model, const std::string& text, int from = 0) {
    const auto& characters = model.Characters();
    for (std::size_t c = static_cast<std::size_t>(from); c < characters.size(); ++c)
        if (characters[c].text == text)
            return static_cast<int>(c);
    return -1;
}

// "CQ DL1ABC K" keyed as "CQ DL1BC K K": the A left out of a word that was
// keyed shows as ideal only, where it belonged; the K keyed again shows as keyed only;
// each error points at the character showing it, and the chart names the
// box's lines.
TEST(ScoreChartTest, ALeftOutCharacterIsIdealOnlyAndKeyingOfItsOwnIsKeyedOnly) {
    const keylog::TextLog attempt(fist::SynthesizeLog("CQ DL1BC K K"));
    const practice::Score score = practice::ScoreKeying(attempt, "CQ DL1ABC K");
    const practiceview::ScoreChart chart = practiceview::MakeScoreChart(score, attempt, 10);
    const analysisview::KeyChartModel& model = chart.model;

    const int a = IndexOf(model, "A");
    ASSERT_GE(a, 0);
    EXPECT_EQ(BarsOf(model, a).keyed, 0);
    EXPECT_EQ(BarsOf(model, a).ideal, 2);
    EXPECT_EQ(a, IndexOf(model, "1") + 1) << "A stands after the 1 of its word";

    const int firstK = IndexOf(model, "K");
    const int secondK = IndexOf(model, "K", firstK + 1);
    ASSERT_GE(secondK, 0);
    EXPECT_EQ(BarsOf(model, firstK).keyed + BarsOf(model, secondK).keyed, 6);
    EXPECT_EQ(BarsOf(model, firstK).ideal + BarsOf(model, secondK).ideal, 3)
        << "only the K of the text has an ideal";

    ASSERT_EQ(score.errors.size(), chart.characterOfError.size());
    for (std::size_t i = 0; i < score.errors.size(); ++i) {
        const int shown = chart.characterOfError[i];
        ASSERT_GE(shown, 0) << score.errors[i].cause;
        if (score.errors[i].kind == practice::Fault::Missed)
            EXPECT_EQ(shown, a);
        else
            EXPECT_TRUE(shown == firstK || shown == secondK) << score.errors[i].cause;
    }
    EXPECT_EQ(model.Characters().front().firstLine, 10) << "C starts at the attempt's line 0";
}

// The ideal lane keys the text: within a word each character follows the
// one before it after a character gap at the local unit, wherever the
// keyed one began; a new word starts where it was keyed.
TEST(ScoreChartTest, EachWordIsOneIdealRunFromWhereItWasKeyed) {
    fist::SynthesisOptions slowGaps;
    slowGaps.wpm = 20;
    slowGaps.farnsworthWpm = 10; // long gaps, ideal elements
    const keylog::TextLog attempt(fist::SynthesizeLog("TE ST", slowGaps));
    const practice::Score score = practice::ScoreKeying(attempt, "TE ST");
    const analysisview::KeyChartModel model = practiceview::MakeScoreChart(score, attempt, 0).model;
    ASSERT_EQ(model.Ideal().size(), 6u); // T E, S T
    ASSERT_EQ(model.Keyed().size(), 6u);
    const double unitMs = model.Characters()[0].unitMs;
    EXPECT_NEAR(unitMs, fist::timing::UnitMs(20), 1);
    // T to E: keyed with a stretched gap, ideally three units.
    EXPECT_GT(model.Keyed()[1].fromMs - model.Keyed()[0].toMs, 4 * unitMs);
    EXPECT_NEAR(model.Ideal()[1].fromMs - model.Ideal()[0].toMs, 3 * unitMs, 1);
    // S starts its own run where it was keyed.
    EXPECT_DOUBLE_EQ(model.Ideal()[2].fromMs, model.Keyed()[2].fromMs);
}

} // namespace
