// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/TrendChart.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace historyview {

namespace {

// The time has already been moved onto the keyer's clock by SeriesOf, so reading it as UTC gives
// the local date without a second shift.
QString DateOf(double localMs) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(localMs), Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TrendChart::TrendChart(QString title, std::vector<double> ideals, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), ideals_(std::move(ideals)) {
    setMinimumSize(280, 160);
}

void TrendChart::SetSeries(std::vector<TrendSeries> series) {
    series_ = std::move(series);
    update();
}

void TrendChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width(), 18), Qt::AlignHCenter, title_);
    // The margins leave 48 px on the left for the value labels, 40 px at the top for the title and
    // legend, and 26 px at the bottom for the dates.
    const QRect plot = rect().adjusted(48, 40, -16, -26);
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    // The ideals always in view, so a figure far from one shows how far.
    double low = 1e300, high = -1e300, first = 1e300, last = -1e300;
    for (double ideal : ideals_) {
        low = std::min(low, ideal);
        high = std::max(high, ideal);
    }
    bool anyPoint = false;
    for (const TrendSeries& series : series_)
        for (const QPointF& point : series.points) {
            anyPoint = true;
            low = std::min(low, point.y());
            high = std::max(high, point.y());
            first = std::min(first, point.x());
            last = std::max(last, point.x());
        }
    // With no points but some ideals, the chart still draws the ideal lines to scale. With
    // neither, it stops here before any scale is worked out from the sentinels.
    if (!anyPoint) {
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No sessions to show"));
        if (ideals_.empty())
            return;
    }
    // Padding is 10% of the span, and at least 0.5. For values 1 to 7.5, the margin is 0.65, which
    // gives 0 to 9. For a lone 3, you get 2 to 4. Because high always ends above low, y never
    // divides by zero.
    const double margin = std::max(0.5, (high - low) * 0.1);
    // None of the figures drawn goes below 0.
    low = std::floor(std::max(0.0, low - margin));
    high = std::ceil(high + margin);
    const auto y = [&](double value) {
        return plot.bottom() - (value - low) / (high - low) * plot.height();
    };
    const auto x = [&](double time) {
        // All points at one instant are drawn at the middle.
        return last > first ? plot.left() + (time - first) / (last - first) * plot.width()
                            : plot.left() + plot.width() / 2.0;
    };
    painter.drawText(QRect(0, plot.top() - 7, plot.left() - 4, 14), Qt::AlignRight,
                     QString::number(high, 'f', 0));
    painter.drawText(QRect(0, plot.bottom() - 7, plot.left() - 4, 14), Qt::AlignRight,
                     QString::number(low, 'f', 0));
    if (anyPoint) {
        painter.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), 14), Qt::AlignLeft,
                         DateOf(first));
        // The end date is drawn only when the points span some time, so a lone date is not printed
        // twice.
        if (last > first)
            painter.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), 14),
                             Qt::AlignRight, DateOf(last));
    }

    painter.setPen(QPen(QColor(200, 30, 30), 1, Qt::DashLine));
    for (double ideal : ideals_) {
        painter.drawLine(QPointF(plot.left(), y(ideal)), QPointF(plot.right(), y(ideal)));
        // Each ideal is labelled in the left margin to three significant digits, beside its dashed
        // line.
        painter.drawText(QRectF(plot.left() - 46, y(ideal) - 7, 42, 14),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(ideal, 'g', 3));
    }

    // Antialiasing is switched on only after the axes and ideal lines, so it smooths just the
    // series.
    painter.setRenderHint(QPainter::Antialiasing);
    int legendX = plot.left() + 4;
    for (const TrendSeries& series : series_) {
        painter.setPen(QPen(series.colour, 1.5));
        QPainterPath path;
        // The path joins the points in the order they are given.
        for (std::size_t i = 0; i < series.points.size(); ++i) {
            const QPointF point(x(series.points[i].x()), y(series.points[i].y()));
            if (i == 0)
                path.moveTo(point);
            else
                path.lineTo(point);
        }
        painter.drawPath(path);
        painter.setBrush(series.colour);
        for (const QPointF& point : series.points)
            painter.drawEllipse(QPointF(x(point.x()), y(point.y())), 2.5, 2.5);
        painter.setBrush(Qt::NoBrush);
        // The legend appears only when the page draws more than one series. Entries run left to
        // right, each taking its text width plus 30 px.
        if (series_.size() > 1) {
            painter.fillRect(QRect(legendX, 24, 10, 10), series.colour);
            painter.setPen(Qt::black);
            const int textWidth = painter.fontMetrics().horizontalAdvance(series.name);
            painter.drawText(QRect(legendX + 14, 20, textWidth + 4, 18), Qt::AlignVCenter,
                             series.name);
            legendX += textWidth + 30;
        }
    }
}

} // namespace historyview
