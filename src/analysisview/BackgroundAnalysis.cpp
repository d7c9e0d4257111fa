// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/BackgroundAnalysis.h"

#include "analysisview/ChartData.h"
#include "log/KeyingLog.h"
#include "log/TextLog.h"

#include <algorithm>

namespace analysisview {

BackgroundAnalysis::BackgroundAnalysis(QObject* parent)
    : QObject(parent), task_(new background::BackgroundTask(this)) {}

void BackgroundAnalysis::Start(std::string text, std::shared_ptr<const PaddleKeying> paddles) {
    // The text and paddles are moved into the work by value, so it runs off the GUI thread without
    // touching the box or the caller's copies.
    task_->Start([this, text = std::move(text), paddles = std::move(paddles)](
                     const background::TaskContext&) -> background::BackgroundTask::Delivery {
        auto findings = std::make_shared<Findings>();
        auto analysis =
            std::make_shared<const fist::Analysis>(fist::Analyze(keylog::TextLog(text)));
        findings->chart = KeyChartModel(analysis);
        findings->markUnits = MarkUnits(*analysis);
        findings->spaceUnits = SpaceUnits(*analysis);
        findings->analysis = std::move(analysis);
        // Paddle figures are worked out only when contacts were given, and only from the key
        // changes on the box's lines from firstLine on, so earlier lines are not counted as the
        // keyer's.
        if (paddles && !paddles->contacts.empty()) {
            const keylog::TextLog log(text);
            findings->paddleFigures = keyer::PaddleFigures(keyer::WorkOf(
                paddles->contacts, keyer::MarksOf(keylog::KeyChangesOf(log, paddles->firstLine)),
                paddles->settings));
        }
        // Done is emitted from the returned delivery rather than from the work, so findings reach
        // the window only when the task delivers them.
        return [this, findings = std::move(findings)] {
            emit Done(findings);
        };
    });
}

} // namespace analysisview
