// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "recording/Sidetone.h"

namespace recording {

// Off releases under the same lock that KeyChanged takes, so a key-down from the watcher's thread
// cannot start a tone after this release.
void Sidetone::FollowKey(bool follow) {
    std::lock_guard lock(mutex_);
    if (following_ && !follow)
        ReleaseLocked();
    following_ = follow;
}

void Sidetone::KeyChanged(bool down) {
    std::lock_guard lock(mutex_);
    if (!following_)
        return;
    if (down)
        HoldLocked();
    else
        ReleaseLocked();
}

void Sidetone::Hold() {
    std::lock_guard lock(mutex_);
    HoldLocked();
}

void Sidetone::Release() {
    std::lock_guard lock(mutex_);
    ReleaseLocked();
}

bool Sidetone::Held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

// Callers hold mutex_; a repeated key-down places no second tone.
void Sidetone::HoldLocked() {
    if (held_)
        return;
    held_ = true;
    tone_ = tones_.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
}

// Callers hold mutex_; clearing tone_ keeps a later release from stopping the same tone again.
void Sidetone::ReleaseLocked() {
    if (!held_)
        return;
    tones_.Stop(tone_, audio::Ending::Fade);
    held_ = false;
    tone_ = audio::kNoTone;
}

} // namespace recording
