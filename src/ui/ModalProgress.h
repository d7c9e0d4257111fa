// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "background/BackgroundTask.h"

#include <QProgressDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ui {

// A progress box for a long task of the window: modal to it, shown at once,
// and left open at the end for the task to close.
void ShowProgressOf(QProgressDialog& progress, const QString& title);

// How a long task tells how far it is (done of total); false: it is asked
// to stop.
using ProgressCheck = std::function<bool(std::int64_t done, std::int64_t total)>;

// Runs work beside the GUI thread behind a modal progress box titled title
// that reads label, counts by the thousandth and takes the cancel (which
// the work hears through its ProgressCheck); the window answers meanwhile.
// Returns what the work returned; nothing only if it never got to return.
template <class Result, class Work>
std::optional<Result> RunWithModalProgress(QWidget& parent, const QString& title,
                                           const QString& label, Work work) {
    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, 1000, &parent);
    ShowProgressOf(progress, title);
    background::BackgroundTask task;
    std::optional<Result> result;
    QObject::connect(&task, &background::BackgroundTask::Progressed, &progress,
                     &QProgressDialog::setValue);
    QObject::connect(&progress, &QProgressDialog::canceled, &task,
                     &background::BackgroundTask::Cancel);
    task.Start([&](const background::TaskContext& context) -> background::BackgroundTask::Delivery {
        auto done = std::make_shared<Result>(
            work(ProgressCheck([&context](std::int64_t done, std::int64_t total) {
                context.Report(done, total);
                return !context.StopRequested();
            })));
        return [&result, &progress, done] {
            result = std::move(*done);
            progress.accept();
        };
    });
    if (task.Busy())
        progress.exec();
    // Closed by any other way than the end of the work: it stops.
    task.Cancel();
    task.Finish();
    return result;
}

} // namespace ui
