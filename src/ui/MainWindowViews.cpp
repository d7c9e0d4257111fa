// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The windows the main window opens beside itself: the analysis of the box
// and, later, the session history.
#include "ui/MainWindow.h"

#include "analysisview/AnalysisWindow.h"
#include "ui/FileDialogs.h"

namespace ui {

void MainWindow::ShowAnalysis() {
    if (!analysisWindow_) {
        analysisWindow_ = new analysisview::AnalysisWindow(
            *logText,
            [this] {
                return services_.fileDialogs.FileToSave(this, "Save Image", DialogFolder(),
                                                        "PNG image (*.png);;SVG image (*.svg)");
            },
            this);
    }
    analysisWindow_->show();
    analysisWindow_->raise();
    analysisWindow_->activateWindow();
}

} // namespace ui
