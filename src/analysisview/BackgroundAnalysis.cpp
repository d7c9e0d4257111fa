// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/BackgroundAnalysis.h"

#include "analysisview/ChartData.h"
#include "log/TextLog.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace analysisview {

BackgroundAnalysis::BackgroundAnalysis(QObject* parent)
    : QObject(parent), eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (eventFd_ < 0)
        throw std::runtime_error("no eventfd for the analysis");
    notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &BackgroundAnalysis::TakeResult);
}

BackgroundAnalysis::~BackgroundAnalysis() {
    if (worker_.joinable())
        worker_.join();
    delete notifier_;
    ::close(eventFd_);
}

void BackgroundAnalysis::Start(std::string text) {
    if (busy_)
        return;
    if (worker_.joinable())
        worker_.join();
    busy_ = true;
    worker_ = std::thread([this, text = std::move(text)] {
        auto findings = std::make_shared<Findings>();
        auto analysis =
            std::make_shared<const fist::Analysis>(fist::Analyze(keylog::TextLog(text)));
        findings->chart = KeyChartModel(analysis);
        findings->markUnits = MarkUnits(*analysis);
        findings->spaceUnits = SpaceUnits(*analysis);
        findings->analysis = std::move(analysis);
        {
            std::lock_guard lock(mutex_);
            result_ = std::move(findings);
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
    });
}

void BackgroundAnalysis::TakeResult() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(eventFd_, &count, sizeof count);
    std::shared_ptr<Findings> result;
    {
        std::lock_guard lock(mutex_);
        result.swap(result_);
    }
    if (!result)
        return;
    worker_.join();
    busy_ = false;
    emit Done(std::move(result));
}

} // namespace analysisview
