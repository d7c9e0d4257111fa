// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/BackgroundAnalysis.h"

#include "analysisview/ChartData.h"
#include "log/TextLog.h"

namespace analysisview {

BackgroundAnalysis::BackgroundAnalysis(QObject* parent)
    : QObject(parent), task_(new background::BackgroundTask(this)) {}

void BackgroundAnalysis::Start(std::string text) {
    task_->Start([this, text = std::move(text)](
                     const background::TaskContext&) -> background::BackgroundTask::Delivery {
        auto findings = std::make_shared<Findings>();
        auto analysis =
            std::make_shared<const fist::Analysis>(fist::Analyze(keylog::TextLog(text)));
        findings->chart = KeyChartModel(analysis);
        findings->markUnits = MarkUnits(*analysis);
        findings->spaceUnits = SpaceUnits(*analysis);
        findings->analysis = std::move(analysis);
        return [this, findings = std::move(findings)] {
            emit Done(findings);
        };
    });
}

} // namespace analysisview
