// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <QWidget>

#include <vector>

namespace analysisview {

// The sender's speed word by word, with the mean as a line across.
class SpeedChart : public QWidget {
public:
    explicit SpeedChart(QWidget* parent = nullptr);
    void SetSpeed(std::vector<fist::SpeedPoint> speed);
    QSize sizeHint() const override { return {500, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<fist::SpeedPoint> speed_;
};

} // namespace analysisview
