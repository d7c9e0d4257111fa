// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "analysisview/KeyChartModel.h"
#include "fist/Analysis.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

class QSocketNotifier;

namespace analysisview {

// What the window shows of one analysis, all of it worked out beside the
// GUI thread, which only puts it in place.
struct Findings {
    std::shared_ptr<const fist::Analysis> analysis;
    KeyChartModel chart;
    std::vector<double> markUnits; // in dit units
    std::vector<double> spaceUnits;
};

// Analyses a log's text on a thread of its own and hands the result to the
// GUI thread, woken through an eventfd: the result passes under a mutex
// both threads see, never through Qt's event queue.
class BackgroundAnalysis : public QObject {
    Q_OBJECT
public:
    explicit BackgroundAnalysis(QObject* parent = nullptr);
    ~BackgroundAnalysis() override; // waits for an analysis under way

    // Whether an analysis is under way (GUI thread only).
    bool Busy() const { return busy_; }
    // Starts analysing; does nothing while one is under way.
    void Start(std::string text);

signals:
    void Done(std::shared_ptr<Findings> findings);

private:
    void TakeResult();

    int eventFd_;
    QSocketNotifier* notifier_;
    std::thread worker_;
    bool busy_ = false;
    std::mutex mutex_;
    std::shared_ptr<Findings> result_; // guarded by mutex_
};

} // namespace analysisview
