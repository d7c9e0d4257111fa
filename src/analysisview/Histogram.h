// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace analysisview {

// How lengths in dit units spread, in bins of a tenth of a unit, with the
// ideal lengths marked: at a glance, whether dahs run short or gaps long.
class Histogram : public QWidget {
public:
    explicit Histogram(QString title, std::vector<double> ideals, double mostUnits,
                       QWidget* parent = nullptr);

    void SetValues(const std::vector<double>& units);
    // The count in each bin; the last one also holds everything longer.
    const std::vector<int>& Bins() const { return bins_; }

    QSize sizeHint() const override { return {400, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr double kBinUnits = 0.1;
    QString title_;
    std::vector<double> ideals_;
    double mostUnits_;
    std::vector<int> bins_;
};

} // namespace analysisview
