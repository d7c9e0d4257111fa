// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Playback: the chain plays; the window stops a recording first, and while
// it plays, recording and its monitor switch are not offered.
#include "ui/MainWindow.h"

#include "ui/PlaybackChain.h"

#include <QAction>
#include <QCheckBox>

namespace ui {

void MainWindow::StartPlayOf(std::unique_ptr<keylog::TextLog> log) {
    StopRecording();
    playback_->Start(std::move(log));
    UpdateStatus();
}

void MainWindow::PlayingChanged(bool playing) {
    openPortAction->setEnabled(!playing);
    monitorCheck->setEnabled(!playing);
    if (!playing)
        UpdateStatus();
}

} // namespace ui
