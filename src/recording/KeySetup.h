// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/KeySource.h"
#include "keyer/KeyerSettings.h"

#include <string>

namespace recording {

// What a recording hears the key from, and how a keyer keys its paddles.
struct KeySetup {
    key::KeySource source = key::KeySource::SerialKey;
    keyer::KeyerSettings keyer;
    // The sound input listened to (KeySource::SoundInput); empty: the default one.
    std::string soundDevice = {};

    // Whether the keyer makes the keying: a source with paddles, in any
    // mode but straight (where the dit contact keys directly, as a
    // straight key does).
    bool KeyerKeys() const {
        return key::HasPaddles(source) && keyer.mode != keyer::Mode::Straight;
    }
};

} // namespace recording
