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

namespace {

// The box's lines as key changes: the time and the state of each line in
// the format, as playback reads them.
struct LineChange {
    std::int64_t timeMs;
    bool down;
};

std::vector<LineChange> ChangesOf(const keylog::LogSource& log, int firstLine) {
    std::vector<LineChange> changes;
    for (int line = std::max(firstLine, 0); line < log.Count(); ++line) {
        std::int32_t state = 0;
        const std::int32_t time = keylog::ParseLogLine(log.Line(line).c_str(), 0, state);
        if (time >= 0)
            changes.push_back({time, state != 0});
    }
    return changes;
}

} // namespace

void BackgroundAnalysis::Start(std::string text, std::shared_ptr<const PaddleKeying> paddles) {
    task_->Start([this, text = std::move(text), paddles = std::move(paddles)](
                     const background::TaskContext&) -> background::BackgroundTask::Delivery {
        auto findings = std::make_shared<Findings>();
        auto analysis =
            std::make_shared<const fist::Analysis>(fist::Analyze(keylog::TextLog(text)));
        findings->chart = KeyChartModel(analysis);
        findings->markUnits = MarkUnits(*analysis);
        findings->spaceUnits = SpaceUnits(*analysis);
        findings->analysis = std::move(analysis);
        if (paddles && !paddles->contacts.empty()) {
            const keylog::TextLog log(text);
            findings->paddleFigures = keyer::PaddleFigures(
                keyer::WorkOf(paddles->contacts, keyer::MarksOf(ChangesOf(log, paddles->firstLine)),
                              paddles->settings));
        }
        return [this, findings = std::move(findings)] {
            emit Done(findings);
        };
    });
}

} // namespace analysisview
