// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/KeyChartModel.h"
#include "background/BackgroundTask.h"
#include "fist/Analysis.h"

#include <QObject>

#include <memory>
#include <string>

namespace analysisview {

// What the window shows of one analysis, all of it worked out beside the
// GUI thread, which only puts it in place.
struct Findings {
    std::shared_ptr<const fist::Analysis> analysis;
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
    // Starts analysing; does nothing while one is under way.
    void Start(std::string text);

signals:
    void Done(std::shared_ptr<Findings> findings);

private:
    background::BackgroundTask* task_;
};

} // namespace analysisview
