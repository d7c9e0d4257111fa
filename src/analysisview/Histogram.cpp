// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/Histogram.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace analysisview {

// The bin count is mostUnits divided by a tenth of a unit, rounded, so a mostUnits of 8 gives 80
// bins.
Histogram::Histogram(QString title, std::vector<double> ideals, double mostUnits, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), ideals_(std::move(ideals)), mostUnits_(mostUnits),
      bins_(static_cast<std::size_t>(std::lround(mostUnits / kBinUnits)), 0) {
    setMinimumSize(240, 140);
}

// Counts are rebuilt from zero on each call.
void Histogram::SetValues(const std::vector<double>& units) {
    std::fill(bins_.begin(), bins_.end(), 0);
    for (double value : units) {
        // Negative values and NaN fail this test and are dropped.
        if (!(value >= 0))
            continue;
        // Anything at or past the last bin's start lands in the last bin: 0.37 goes to bin 3, and
        // 12.0 with 80 bins goes to bin 79.
        const auto bin = std::min(bins_.size() - 1, static_cast<std::size_t>(value / kBinUnits));
        ++bins_[bin];
    }
    update();
}

void Histogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect plot = rect().adjusted(36, 22, -12, -24);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width(), 18), Qt::AlignHCenter, title_);
    // Heights are scaled against the tallest bin. The floor of 1 keeps the division defined when
    // every bin is empty.
    const int highest = std::max(1, *std::max_element(bins_.begin(), bins_.end()));
    const double binWidth = static_cast<double>(plot.width()) / static_cast<double>(bins_.size());
    for (std::size_t b = 0; b < bins_.size(); ++b) {
        if (bins_[b] == 0)
            continue;
        const int height =
            static_cast<int>(std::lround(static_cast<double>(bins_[b]) / highest * plot.height()));
        const int x = plot.left() + static_cast<int>(std::floor(static_cast<double>(b) * binWidth));
        // Each bar is one pixel narrower than its bin, but at least one pixel wide, so
        // neighbouring bars stay apart.
        const int w = std::max(1, static_cast<int>(std::floor(binWidth)) - 1);
        painter.fillRect(QRect(x, plot.bottom() - height + 1, w, height), QColor(31, 78, 140));
    }
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRect(0, plot.top() - 6, plot.left() - 4, 14), Qt::AlignRight,
                     QString::number(highest));
    // Ticks fall on each whole unit up to mostUnits, truncated, on the same scale as the bars.
    for (int unit = 0; unit <= static_cast<int>(mostUnits_); ++unit) {
        const int x = plot.left() + static_cast<int>(unit / mostUnits_ * plot.width());
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        painter.drawText(QRect(x - 12, plot.bottom() + 4, 24, 14), Qt::AlignHCenter,
                         QString::number(unit));
    }
    painter.setPen(QPen(QColor(200, 30, 30), 1, Qt::DashLine));
    // Each ideal length gets a dashed vertical line at its place on the unit scale.
    for (double ideal : ideals_) {
        const int x =
            plot.left() + static_cast<int>(std::lround(ideal / mostUnits_ * plot.width()));
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
}

} // namespace analysisview
