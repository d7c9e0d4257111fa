// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/OutputWatchdog.h"

namespace audio {

OutputWatchdog::OutputWatchdog(ToneScheduler& mixer, std::function<bool()> streamAlive,
                               std::chrono::milliseconds stallLimit,
                               std::chrono::milliseconds interval)
    : mixer_(mixer), streamAlive_(std::move(streamAlive)), stallLimit_(stallLimit),
      interval_(interval), thread_([this] { Run(); }) {}

OutputWatchdog::~OutputWatchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void OutputWatchdog::Run() {
    using Clock = std::chrono::steady_clock;
    std::int64_t lastRendered = mixer_.RenderedSamples();
    Clock::time_point lastProgress = Clock::now();
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stopping_; })) {
        const std::int64_t rendered = mixer_.RenderedSamples();
        const Clock::time_point now = Clock::now();
        // An output may rest while no tone is placed; only a tone or a
        // command left waiting counts as a stall.
        if (rendered != lastRendered || !mixer_.HasWork()) {
            lastRendered = rendered;
            lastProgress = now;
        }
        if (streamAlive_() && now - lastProgress < stallLimit_)
            continue;
        mixer_.SetOutputRunning(false);
        mixer_.Shutdown();
        lost_.store(true);
        return;
    }
}

} // namespace audio
