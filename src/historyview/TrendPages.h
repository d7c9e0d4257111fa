// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "historyview/TrendChart.h"
#include "sessions/Trends.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace historyview {

// One figure drawn on a trend page.
struct TrendLine {
    QString name;
    std::optional<double> sessions::TrendPoint::*field;
    QColor colour;
};

// A page of the trends: the figures drawn together and their ideals.
struct TrendPage {
    QString tab;
    QString title;
    std::vector<double> ideals;
    std::vector<TrendLine> lines;
};

// Speed, dah:dit ratio, weighting, spacing and practice accuracy, named as
// the fist's figures are named everywhere else.
std::vector<TrendPage> TrendPages();

// The page's figures over the sessions that have them.
std::vector<TrendSeries> SeriesOf(const TrendPage& page,
                                  const std::vector<sessions::TrendPoint>& points);

} // namespace historyview
