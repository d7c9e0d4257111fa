// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace historyview {

// One figure over the sessions: x is when each started, in ms since 1970
// on the keyer's own clock (so its date reads as it was there), y its value.
struct TrendSeries {
    QString name;
    QColor colour;
    std::vector<QPointF> points;
};

// Figures session by session over time, with their ideals as dashed lines
// across, so a drift toward or away from them shows.
class TrendChart : public QWidget {
public:
    TrendChart(QString title, std::vector<double> ideals, QWidget* parent = nullptr);
    void SetSeries(std::vector<TrendSeries> series);
    const std::vector<TrendSeries>& Series() const { return series_; }
    const std::vector<double>& Ideals() const { return ideals_; }
    QSize sizeHint() const override { return {560, 280}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    std::vector<double> ideals_;
    std::vector<TrendSeries> series_;
};

} // namespace historyview
