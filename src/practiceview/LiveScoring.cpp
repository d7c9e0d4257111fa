// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practiceview/LiveScoring.h"

#include "log/TextLog.h"

namespace practiceview {

LiveScoring::LiveScoring(QObject* parent)
    : QObject(parent), task_(new background::BackgroundTask(this)) {}

// The ScoredAttempt is shared by the background work and its delivery. The work fills in the
// score, and the chart only when one is asked for; the returned delivery then emits Scored with
// it. The result is whatever task_->Start returns.
bool LiveScoring::Start(std::string target, std::string attempt, int firstLine, bool withChart) {
    auto scored = std::make_shared<ScoredAttempt>();
    scored->target = std::move(target);
    scored->attempt = std::move(attempt);
    scored->firstLine = firstLine;
    return task_->Start(
        [this, scored,
         withChart](const background::TaskContext&) -> background::BackgroundTask::Delivery {
            // Scoring and the chart both read this same log of the attempt's lines.
            const keylog::TextLog log(scored->attempt);
            scored->score = practice::ScoreKeying(log, scored->target);
            if (withChart)
                scored->chart = MakeScoreChart(scored->score, log, scored->firstLine);
            return [this, scored] {
                emit Scored(scored);
            };
        });
}

} // namespace practiceview
