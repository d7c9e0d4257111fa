// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/SpeedChart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace analysisview {

SpeedChart::SpeedChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 140);
}

void SpeedChart::SetSpeed(std::vector<fist::SpeedPoint> speed) {
    speed_ = std::move(speed);
    update();
}

void SpeedChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width(), 18), Qt::AlignHCenter,
                     QStringLiteral("Speed per word (WPM)"));
    const QRect plot = rect().adjusted(40, 22, -12, -24);
    painter.setPen(QColor(90, 90, 90));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    // The axes are drawn even when there is nothing to plot.
    if (speed_.empty())
        return;
    double low = speed_.front().wpm, high = low, sum = 0;
    for (const fist::SpeedPoint& point : speed_) {
        low = std::min(low, point.wpm);
        high = std::max(high, point.wpm);
        sum += point.wpm;
    }
    // The range is widened by 2 WPM on each side and rounded outward, never below zero; speeds of
    // 18.3 to 24.6 give 16 to 27. high always exceeds low by at least 4, so y never divides by
    // zero.
    low = std::floor(std::max(0.0, low - 2));
    high = std::ceil(high + 2);
    const auto y = [&](double wpm) {
        return plot.bottom() - (wpm - low) / (high - low) * plot.height();
    };
    // Points are spread evenly by word index, not by time, and a single point is centred.
    const double step = speed_.size() > 1 ? static_cast<double>(plot.width()) /
                                                static_cast<double>(speed_.size() - 1)
                                          : 0;
    const auto x = [&](std::size_t i) {
        return plot.left() +
               (speed_.size() > 1 ? static_cast<double>(i) * step : plot.width() / 2.0);
    };
    painter.drawText(QRect(0, plot.top() - 6, plot.left() - 4, 14), Qt::AlignRight,
                     QString::number(high, 'f', 0));
    painter.drawText(QRect(0, plot.bottom() - 8, plot.left() - 4, 14), Qt::AlignRight,
                     QString::number(low, 'f', 0));
    painter.drawText(QRect(plot.left(), plot.bottom() + 4, plot.width(), 14), Qt::AlignHCenter,
                     QStringLiteral("word 1 to %1").arg(speed_.size()));
    const double mean = sum / static_cast<double>(speed_.size());
    painter.setPen(QPen(QColor(200, 30, 30), 1, Qt::DashLine));
    // The mean line is drawn before the curve, so the curve lies on top of it.
    painter.drawLine(QPointF(plot.left(), y(mean)), QPointF(plot.right(), y(mean)));
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (std::size_t i = 0; i < speed_.size(); ++i) {
        const QPointF point(x(i), y(speed_[i].wpm));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    painter.setPen(QPen(QColor(31, 78, 140), 1.5));
    painter.drawPath(path);
}

} // namespace analysisview
