// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/ToneScheduler.h"
#include "log/LogSource.h"
#include "playback/Player.h"
#include "timing/Timers.h"

#include <functional>
#include <memory>

namespace ui {

// Playback as a chain of steps: the player places a log's tones ahead of
// time on the output's clock, and each step asks for the next through a
// one-shot timer, whose firing is posted to the GUI thread (postStep, from
// the timer's thread); the GUI thread then runs Step. It plays the log
// handed in (the box's), or a log of its own (a drill's target). While it
// plays, the machine's tight timing is asked for. All on the GUI thread but
// postStep.
class PlaybackChain {
public:
    PlaybackChain(audio::ToneScheduler& tones, timing::Timers& timers,
                  const keylog::LogSource& boxLog, std::function<void()> postStep,
                  std::function<void(bool playing)> playingChanged);
    // A playback still running ends: its pending step never reaches a
    // window that is gone, and its timing request is returned.
    ~PlaybackChain();
    PlaybackChain(const PlaybackChain&) = delete;
    PlaybackChain& operator=(const PlaybackChain&) = delete;

    // Plays the box's log, or own (when given) from its first line; a
    // restart cancels the earlier run's tones not yet sounding.
    void Start(std::unique_ptr<keylog::LogSource> own = nullptr);
    // The tone sounding plays on; placed tones not yet sounding never do.
    void Stop();
    // A posted step has come to the GUI thread.
    void Step();

    bool Playing() const { return player_.Playing(); }
    // The placement: where each log time sounds.
    const playback::Player& Placement() const { return player_; }

private:
    // A restart, Stop and the end drop the step still pending, so two
    // chains never run side by side.
    void CancelPendingStep();

    timing::Timers& timers_;
    const keylog::LogSource& boxLog_;
    const std::function<void()> postStep_;
    const std::function<void(bool playing)> playingChanged_;
    playback::Player player_;                // playing exactly while the chain runs
    std::unique_ptr<keylog::LogSource> own_; // what plays instead of the box, or none
    // The timer of the step still to come, or none; and how many steps of
    // earlier chains are already posted and must be passed over.
    timing::TimerId stepTimer_ = timing::kNoTimer;
    int staleSteps_ = 0;
};

} // namespace ui
