// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "recording/Recording.h"

namespace recording {

Recording::Recording(key::SerialPorts& ports, timing::Timers& timers, Sidetone& sidetone,
                     key::KeyChangeListener& log)
    : timers_(timers), sidetone_(sidetone), log_(log), port_(ports) {}

Recording::~Recording() {
    Stop();
}

std::error_code Recording::Start(int portNumber, bool monitor) {
    const bool replacing = Running();
    EndWatcher();
    if (const std::error_code error = port_.Open(portNumber)) {
        // No key is followed any more: a tone held by the recording this
        // start replaced ends, instead of sounding until the next Stop.
        sidetone_.FollowKey(false);
        if (replacing)
            timers_.releaseTightTiming();
        return error;
    }
    sidetone_.FollowKey(monitor);
    if (!replacing)
        timers_.requestTightTiming();
    watcher_ = std::make_unique<key::KeyWatcher>(port_, timers_,
                                                 static_cast<key::KeyChangeListener&>(*this));
    return {};
}

void Recording::Stop() {
    // The watcher, still running, no longer starts a tone; then the one held ends.
    sidetone_.FollowKey(false);
    sidetone_.Release();
    if (Running())
        timers_.releaseTightTiming();
    EndWatcher();
}

void Recording::SetMonitor(bool on) {
    if (Running())
        sidetone_.FollowKey(on);
}

void Recording::RestartTimeBase() {
    if (watcher_)
        watcher_->RestartTimeBase();
}

void Recording::KeyChanged(bool down, std::uint32_t elapsedMs) {
    sidetone_.KeyChanged(down);
    log_.KeyChanged(down, elapsedMs);
}

void Recording::EndWatcher() {
    // Asked to stop first, so the watcher woken by the close ends; closed
    // before the join, so a wait under way ends.
    if (watcher_)
        watcher_->RequestStop();
    port_.Close();
    watcher_.reset();
}

} // namespace recording
