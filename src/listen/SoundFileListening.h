// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace listening {

// What listening to a sound file came to.
struct Heard {
    enum class Outcome {
        Heard,        // log holds what was heard
        NothingHeard, // no tone: reason says why
        // Not a sound file this machine reads, unreadable, or not to be
        // brought to the rate the listener works at: reason says why.
        Unreadable,
        Cancelled,
    };
    Outcome outcome = Outcome::Unreadable;
    std::string log; // keying-log lines, the first key-down at 0
    std::string reason;
    double toneHz = 0;  // the tone listened to, as followed at the end
    double seconds = 0; // of sound read
};

// Told how far the listening is, in frames; returning false cancels.
using ListenProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Listens to a sound file (anything the sound-file library reads: WAV,
// FLAC, Ogg, MP3; any rate, any channels), or to standard input for "-"
// (a stream format such as WAV). toneHz: the tone to listen for; nothing
// to find it. A damaged or cut-off file is heard as far as it can be read.
Heard ListenToSoundFile(const std::string& path, std::optional<double> toneHz = std::nullopt,
                        const ListenProgress& progress = {});

} // namespace listening
