// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/PlaybackChain.h"

namespace ui {

PlaybackChain::PlaybackChain(audio::ToneScheduler& tones, timing::Timers& timers,
                             const keylog::LogSource& boxLog, std::function<void()> postStep,
                             std::function<void(bool playing)> playingChanged)
    : timers_(timers), boxLog_(boxLog), postStep_(std::move(postStep)),
      playingChanged_(std::move(playingChanged)), player_(tones, timers) {}

PlaybackChain::~PlaybackChain() {
    CancelPendingStep();
    if (player_.Playing())
        timers_.releaseTightTiming();
    player_.Stop();
}

void PlaybackChain::Start(std::unique_ptr<keylog::LogSource> own) {
    if (!player_.Playing())
        timers_.requestTightTiming();
    CancelPendingStep();
    player_.Start();
    own_ = std::move(own);
    playingChanged_(true);
    Step(); // places what is due at once, and what the lookahead sees
}

void PlaybackChain::Stop() {
    if (player_.Playing())
        timers_.releaseTightTiming();
    CancelPendingStep();
    player_.Stop();
    playingChanged_(false);
}

void PlaybackChain::CancelPendingStep() {
    if (stepTimer_ == timing::kNoTimer)
        return;
    // A timer that has fired already has posted its step: that one is passed over.
    if (!timers_.cancel(stepTimer_))
        ++staleSteps_;
    stepTimer_ = timing::kNoTimer;
}

void PlaybackChain::Step() {
    if (staleSteps_ > 0) {
        --staleSteps_;
        return;
    }
    stepTimer_ = timing::kNoTimer; // this is its step
    if (!player_.Playing())
        return;
    const playback::Player::Step step = player_.Walk(own_ ? *own_ : boxLog_);
    if (step.finished) {
        Stop();
        return;
    }
    stepTimer_ = timers_.startOneShot(step.nextInMs, postStep_);
}

} // namespace ui
