// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/TrendPages.h"

#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "fist/MorseTiming.h"

namespace historyview {

namespace {

// This is a linear search by key. An unknown key returns a shared default Figure rather than
// failing.
const fist::Figure& FigureNamed(const std::vector<fist::Figure>& figures, const char* key) {
    for (const fist::Figure& figure : figures)
        if (figure.key == key)
            return figure;
    static const fist::Figure none;
    return none;
}

} // namespace

std::vector<TrendPage> TrendPages() {
    using namespace fist::timing;
    // The table is built from an empty Analysis only to read the figures' labels and units.
    const std::vector<fist::Figure> figures = fist::FigureTable(fist::Analysis{});
    // The member pointer chooses which value of each TrendPoint the line draws.
    const auto line = [&](const char* key, std::optional<double> sessions::TrendPoint::*field,
                          QColor colour) {
        return TrendLine{QString::fromStdString(FigureNamed(figures, key).label), field, colour};
    };
    // Text in extra replaces the figure's label, and a non-empty unit is appended. For example,
    // label L with unit u gives "L (u)".
    const auto title = [&](const char* key, const QString& extra = {}) {
        const fist::Figure& figure = FigureNamed(figures, key);
        const QString label = extra.isEmpty() ? QString::fromStdString(figure.label) : extra;
        return figure.unit.empty()
                   ? label
                   : label + QStringLiteral(" (%1)").arg(QString::fromStdString(figure.unit));
    };
    const QColor blue(31, 78, 140), green(40, 140, 60), orange(220, 120, 20);
    // Speed has no ideals, so its chart scales to the points alone. Ratio's ideal is the dah
    // length over the dit length in units, and Accuracy's ideal is 100.
    return {
        {QStringLiteral("Speed"),
         title("wpm", QStringLiteral("Speed and effective speed")),
         {},
         {line("wpm", &sessions::TrendPoint::wpm, blue),
          line("farnsworth_wpm", &sessions::TrendPoint::farnsworthWpm, orange)}},
        {QStringLiteral("Ratio"),
         title("dah_dit_ratio"),
         {kDahUnits / kDitUnits},
         {line("dah_dit_ratio", &sessions::TrendPoint::dahDitRatio, blue)}},
        {QStringLiteral("Weighting"),
         title("weight_pct"),
         {kWeightPct},
         {line("weight_pct", &sessions::TrendPoint::weightPct, blue)}},
        {QStringLiteral("Spacing"),
         title("element_space_units", QStringLiteral("Spacing")),
         {kElementSpaceUnits, kCharacterSpaceUnits, kWordSpaceUnits},
         {line("element_space_units", &sessions::TrendPoint::elementSpaceUnits, blue),
          line("char_space_units", &sessions::TrendPoint::charSpaceUnits, green),
          line("word_space_units", &sessions::TrendPoint::wordSpaceUnits, orange)}},
        {QStringLiteral("Accuracy"),
         QStringLiteral("Practice accuracy (%)"),
         {100},
         {{QStringLiteral("Accuracy"), &sessions::TrendPoint::accuracyPct, blue}}},
    };
}

std::vector<TrendSeries> SeriesOf(const TrendPage& page,
                                  const std::vector<sessions::TrendPoint>& points) {
    std::vector<TrendSeries> series;
    for (const TrendLine& line : page.lines) {
        TrendSeries drawn{line.name, line.colour, {}};
        for (const sessions::TrendPoint& point : points)
            if (const std::optional<double>& value = point.*line.field)
                drawn.points.emplace_back(
                    static_cast<double>(point.startedUtcMs + point.utcOffsetS * 1000LL), *value);
        // Even an empty series is kept, so the series stay in step with page.lines.
        series.push_back(std::move(drawn));
    }
    return series;
}

} // namespace historyview
