// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/KeyChartModel.h"
#include "log/LogSource.h"
#include "practice/Scorer.h"

#include <vector>

namespace practiceview {

// The key chart of an attempt: the marks keyed for each character of the
// text, and beneath them the text as a perfect hand keys it at the
// sender's local unit, each word one run from where it was keyed. Keying
// that belongs to no character of the text shows as keyed, with no ideal;
// a character left out of a word that was keyed shows as ideal only.
struct ScoreChart {
    analysisview::KeyChartModel model;
    // For each error of the score, the chart's character showing it, or -1.
    std::vector<int> characterOfError;
};

// firstLine: where the attempt's line 0 stands in the text box, so that the
// chart's characters name the box's lines.
ScoreChart MakeScoreChart(const practice::Score& score, const keylog::LogSource& attempt,
                          int firstLine);

} // namespace practiceview
