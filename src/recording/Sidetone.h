// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/ToneScheduler.h"

#include <mutex>

namespace recording {

// The monitor's continuous tone, held while the key is down.
//
// The key watcher's thread starts and stops it itself, as each change
// comes in, so the tone never waits for the GUI thread; the window holds and
// releases it too (its tone control, the monitor switch, the end of a
// recording). One lock orders the two, so a release can never overtake the
// start it ends, and a tone can never be left held.
class Sidetone final {
public:
    explicit Sidetone(audio::ToneScheduler& tones) : tones_(tones) {}

    // Whether key changes sound: while a recording runs with the monitor
    // ticked. Turning it off releases a held tone; turning it on waits for
    // the next key-down.
    void FollowKey(bool follow);
    // From the key watcher's thread: a change of the key.
    void KeyChanged(bool down);

    // Holds a tone from the next sample, unless one is held already.
    void Hold();
    // The held tone goes on to its release; nothing if none is held.
    void Release();
    bool Held() const;
    // Where the tone is placed, for whatever else keys the monitor.
    audio::ToneScheduler& Tones() const { return tones_; }

private:
    void HoldLocked();
    void ReleaseLocked();

    audio::ToneScheduler& tones_;
    mutable std::mutex mutex_;
    bool following_ = false; // guarded by mutex_
    bool held_ = false;      // guarded by mutex_; true even if the output refused the tone
    audio::ToneId tone_ = audio::kNoTone; // guarded by mutex_
};

} // namespace recording
