// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/KeyChartModel.h"
#include "background/BackgroundTask.h"
#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "keyer/PaddleWork.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

namespace analysisview {

// What the window shows of one analysis, all of it worked out beside the
// GUI thread, which only puts it in place.
// A keyer's keying in the box: its paddle contacts as the keyer took
// them, on the clock of the box's lines, and the keyer as it was set.
struct PaddleKeying {
    keyer::KeyerSettings settings;
    std::vector<keyer::ContactChange> contacts;
    int firstLine = 0; // the keyer's keying is the box's lines from here on
};

struct Findings {
    std::shared_ptr<const fist::Analysis> analysis;
    // How the paddles were worked, when the box holds a keyer's keying.
    std::vector<fist::Figure> paddleFigures;
    KeyChartModel chart;
    std::vector<double> markUnits; // in dit units
    std::vector<double> spaceUnits;
};

// Analyses a log's text beside the GUI thread and hands the result to it.
class BackgroundAnalysis : public QObject {
    Q_OBJECT
public:
    explicit BackgroundAnalysis(QObject* parent = nullptr);

    // Whether an analysis is under way (GUI thread only).
    bool Busy() const { return task_->Busy(); }
    // Starts analysing, with how the paddles were worked when they are
    // given; does nothing while one is under way.
    void Start(std::string text, std::shared_ptr<const PaddleKeying> paddles = nullptr);

signals:
    void Done(std::shared_ptr<Findings> findings);

private:
    background::BackgroundTask* task_;
};

} // namespace analysisview
