// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The windows the main window opens beside itself: the analysis of the box
// and the session history.
#include "ui/MainWindow.h"

#include "analysisview/AnalysisWindow.h"
#include "background/BackgroundTask.h"
#include "historyview/HistoryWindow.h"
#include "log/KeyingLog.h"
#include "sessions/Library.h"
#include "sessions/SessionClosing.h"
#include "ui/Application.h"
#include "ui/FileDialogs.h"
#include "ui/LogDocument.h"
#include "ui/MessageBoxes.h"

namespace ui {

// The analysis window is made on the first call and kept as a child of this window; later calls
// only show it, raise it and give it the focus.
void MainWindow::ShowAnalysis() {
    if (!analysisWindow_) {
        analysisWindow_ = new analysisview::AnalysisWindow(
            *logText,
            [this] {
                // Saving an image opens a file dialog in the document's dialog folder and offers
                // PNG or SVG.
                return services_.fileDialogs.FileToSave(this, "Save Image",
                                                        document_->DialogFolder(),
                                                        "PNG image (*.png);;SVG image (*.svg)");
            },
            this);
        // The analysis window asks for the paddle keying when it needs it and gets a copy of the
        // current value, so a later clear or replacement of paddleKeying_ does not change what it
        // already holds; it gets null when no keyer keying is kept.
        analysisWindow_->SetPaddleSource(
            [this]() -> std::shared_ptr<const analysisview::PaddleKeying> {
                if (!paddleKeying_)
                    return nullptr;
                return std::make_shared<const analysisview::PaddleKeying>(*paddleKeying_);
            });
    }
    analysisWindow_->show();
    analysisWindow_->raise();
    analysisWindow_->activateWindow();
}

void MainWindow::ShowHistory() {
    // Without a library path there is nothing to list, so no history window is made.
    if (services_.libraryPath.empty()) {
        services_.messageBoxes.Show(this, "This window keeps no session library.");
        return;
    }
    if (!historyWindow_) {
        historyWindow_ = new historyview::HistoryWindow(
            services_.libraryPath,
            [this](const std::string& question) {
                // Confirmations and export dialogs are owned by the history window, not by this
                // one.
                return services_.fileDialogs.Confirm(historyWindow_, question);
            },
            [this](const std::string& filter) {
                return services_.fileDialogs.FileToSave(historyWindow_, "Export",
                                                        document_->DialogFolder(), filter);
            },
            this);
        connect(historyWindow_, &historyview::HistoryWindow::OpenSession, this,
                [this](std::int64_t id) { Application::Guarded([&] { OpenSession(id); }); });
    } else {
        // A window that already exists is refreshed, so sessions recorded since it was made
        // appear.
        historyWindow_->Refresh();
    }
    historyWindow_->show();
    historyWindow_->raise();
    historyWindow_->activateWindow();
}

void MainWindow::OpenSession(std::int64_t id) {
    if (!sessionLoad_)
        sessionLoad_ = new background::BackgroundTask(this);
    // A request that comes while a load is under way, or when the document may not be replaced, is
    // dropped rather than queued.
    if (sessionLoad_->Busy() || !document_->MayReplace())
        return;
    // The library path is captured by value, so the task does not read services_ while it runs.
    sessionLoad_->Start([this, id, path = services_.libraryPath](const background::TaskContext&) {
        std::string log, failure;
        // Any exception from opening the library or reading the session becomes failure text, for
        // example "Unable to open session 42 (…)".
        try {
            log = keylog::LogText(sessions::Library::OpenToRead(path)->KeyChangesOf(id));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // A session with no key changes and no failure still loads, as an empty log.
        return background::BackgroundTask::Delivery([this, id, log, failure] {
            if (!failure.empty()) {
                services_.messageBoxes.Show(this, "Unable to open session " + std::to_string(id) +
                                                      " (" + failure + ")");
                return;
            }
            document_->Load("session " + std::to_string(id), log);
        });
    });
}

} // namespace ui
