// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "recording/Recording.h"

namespace recording {

Recording::Recording(key::SerialPorts& ports, timing::Timers& timers, Sidetone& sidetone,
                     keylog::KeyChangeListener& log, ContactsTaken* contacts)
    : timers_(timers), sidetone_(sidetone), log_(log), contacts_(contacts), port_(ports) {}

Recording::~Recording() {
    Stop();
}

std::error_code Recording::Start(const KeySetup& setup, int portNumber, bool monitor) {
    const bool replacing = Running();
    EndWatcher();
    setup_ = setup;
    monitor_ = monitor;
    // Whatever fails, no key is followed any more: a tone held by the
    // recording this start replaced ends, instead of sounding until the next
    // Stop, and the tight timing it asked for is given back.
    const auto failed = [&](std::error_code error) {
        sidetone_.FollowKey(false);
        sidetone_.Release();
        soundKey_.reset();
        running_ = false;
        if (replacing)
            timers_.releaseTightTiming();
        return error;
    };
    const auto started = [&] {
        running_ = true;
        if (!replacing)
            timers_.requestTightTiming();
    };
    if (key::OnSerialPort(setup.source)) {
        if (const std::error_code error = port_.Open(portNumber))
            return failed(error);
    }
    if (setup.source == key::KeySource::SoundInput) {
        // The tone is heard as it is; the log takes its edges as they are heard.
        sidetone_.FollowKey(false);
        sidetone_.Release();
        soundKey_ = std::make_unique<SoundKey>(log_);
        if (const std::error_code error = soundKey_->Start(setup.soundDevice))
            return failed(error);
        started();
        return {};
    }
    started();
    if (setup.KeyerKeys()) {
        // The keyer sounds its own elements; the sidetone is not used.
        sidetone_.FollowKey(false);
        sidetone_.Release();
        keyer_ =
            std::make_unique<KeyerRun>(sidetone_.Tones(), log_, contacts_, setup.keyer, monitor);
    } else {
        sidetone_.FollowKey(monitor);
    }
    if (setup.source == key::KeySource::SerialKey ||
        (setup.source == key::KeySource::SerialPaddle && !setup.KeyerKeys()))
        watcher_ = std::make_unique<key::KeyWatcher>(
            port_, timers_, static_cast<keylog::KeyChangeListener&>(*this));
    else if (setup.source == key::KeySource::SerialPaddle)
        watcher_ = std::make_unique<key::KeyWatcher>(port_, timers_,
                                                     static_cast<key::ContactListener&>(*this));
    return {};
}

void Recording::Stop() {
    // The watcher, still running, no longer starts a tone; then the one held ends.
    sidetone_.FollowKey(false);
    sidetone_.Release();
    if (Running())
        timers_.releaseTightTiming();
    EndWatcher();
    running_ = false;
}

void Recording::SetMonitor(bool on) {
    if (!Running())
        return;
    monitor_ = on;
    if (keyer_)
        keyer_->SetMonitor(on);
    else
        sidetone_.FollowKey(on);
}

void Recording::RestartTimeBase() {
    if (watcher_)
        watcher_->RestartTimeBase();
    if (keyer_)
        keyer_->RestartTimeBase();
    if (soundKey_)
        soundKey_->RestartTimeBase();
    keyboardBaseMs_.reset();
}

void Recording::Configure(const keyer::KeyerSettings& settings) {
    setup_.keyer = settings;
    if (keyer_)
        keyer_->Configure(settings);
}

void Recording::KeyboardContact(keyer::Paddle paddle, bool closed, std::uint32_t eventMs) {
    if (!KeyboardRecording())
        return;
    if (keyer_) {
        keyer_->PaddleChanged(paddle, closed);
        return;
    }
    // The straight key: the dit contact keys directly.
    if (paddle != keyer::Paddle::Dit || closed == keyboardDown_)
        return;
    keyboardDown_ = closed;
    if (!keyboardBaseMs_)
        keyboardBaseMs_ = eventMs;
    const std::uint32_t elapsedMs = eventMs - *keyboardBaseMs_; // modulo 2^32, as the watcher's
    KeyChanged({elapsedMs, closed});
}

void Recording::KeyChanged(keylog::KeyChange change) {
    sidetone_.KeyChanged(change.down);
    log_.KeyChanged(change);
}

void Recording::ContactChanged(key::Contact contact, bool closed, std::uint32_t) {
    // The keyer takes the change as it comes, on the mix clock.
    if (keyer_)
        keyer_->PaddleChanged(
            contact == key::Contact::Dit ? keyer::Paddle::Dit : keyer::Paddle::Dah, closed);
}

void Recording::EndWatcher() {
    // Asked to stop first, so the watcher woken by the close ends; closed
    // before the join, so a wait under way ends.
    if (watcher_)
        watcher_->RequestStop();
    port_.Close();
    watcher_.reset();
    // A key the keyer holds down is let up in the log and its tone ends.
    keyer_.reset();
    soundKey_.reset();
    keyboardBaseMs_.reset();
    keyboardDown_ = false;
}

} // namespace recording
