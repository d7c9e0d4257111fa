// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "background/BackgroundTask.h"
#include "practice/Scorer.h"
#include "practiceview/ScoreChart.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>

namespace practiceview {

// An attempt as scored: what was scored, and what the score window shows.
struct ScoredAttempt {
    std::string target;
    std::string attempt; // the log lines scored
    int firstLine = 0;   // where they start in the text box
    practice::Score score;
    std::optional<ScoreChart> chart; // when asked for
};

// Scores attempts beside the GUI thread, one at a time, so a recording
// never waits for a score: a key change's line goes into the box while the
// attempt before it is being scored.
class LiveScoring : public QObject {
    Q_OBJECT
public:
    explicit LiveScoring(QObject* parent = nullptr);

    bool Busy() const { return task_->Busy(); }
    // Starts scoring; false, and nothing started, while a score is under way.
    bool Start(std::string target, std::string attempt, int firstLine, bool withChart);

signals:
    void Scored(std::shared_ptr<const ScoredAttempt> scored);

private:
    background::BackgroundTask* task_;
};

} // namespace practiceview
