// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Playback: the player places the keying log's tones ahead of time on the
// output's clock; a chain of steps, each set off by a one-shot timer, lets
// it walk on until the log has played.
#include "ui/MainWindow.h"

#include <QAction>
#include <QCheckBox>

namespace ui {

void MainWindow::StartPlay() {
    StartPlayOf(nullptr);
}

void MainWindow::StartPlayOf(std::unique_ptr<keylog::TextLog> log) {
    StopRecording();
    if (!player_.Playing())
        services_.timers.requestTightTiming();
    CancelPendingStep();
    player_.Start(); // a restart cancels the tones of the earlier run not yet sounding
    playedLog_ = std::move(log);
    openPortAction->setEnabled(false);
    monitorCheck->setEnabled(false);
    PlayStep(); // places what is due at once, and what the lookahead sees
    UpdateStatus();
}

void MainWindow::StopPlay() {
    if (player_.Playing())
        services_.timers.releaseTightTiming();
    CancelPendingStep();
    player_.Stop(); // the tone sounding plays on; placed tones not yet sounding never do
    openPortAction->setEnabled(true);
    monitorCheck->setEnabled(true);
    UpdateStatus();
}

void MainWindow::CancelPendingStep() {
    if (stepTimer_ == timing::kNoTimer)
        return;
    // A timer that has fired already has posted its step: that one is passed over.
    if (!services_.timers.cancel(stepTimer_))
        ++staleSteps_;
    stepTimer_ = timing::kNoTimer;
}

void MainWindow::PlayStep() {
    if (staleSteps_ > 0) {
        --staleSteps_;
        return;
    }
    stepTimer_ = timing::kNoTimer; // this is its step
    if (!player_.Playing())
        return;
    const playback::Player::Step step =
        playedLog_ ? player_.Walk(*playedLog_) : player_.Walk(Lines());
    if (step.finished) {
        StopPlay();
        return;
    }
    stepTimer_ = services_.timers.startOneShot(step.nextInMs, [events = Events()] {
        events->Post(WindowEvent{WindowEvent::Kind::PlayStepDue});
    });
}

} // namespace ui
