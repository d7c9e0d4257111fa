// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/BufferTimes.h"
#include "audio/ToneScheduler.h"

#include <cstdint>
#include <memory>

namespace audio {

// Where the mix goes: opened once at start-up and kept for the whole run, so
// a tone never waits for a device to open.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // False when there is no device; the mixer then refuses every open, and
    // every tone is silent.
    virtual bool Running() const = 0;
    // Stops rendering for good (at exit).
    virtual void Stop() = 0;
    // What comes after the time the mixer's clock gives a sample: the
    // upsampler's delay.
    virtual std::int64_t OutputLatencyNs() const = 0;
    // The latest buffers' times, for measurements; none without a renderer.
    virtual const BufferTimes* Times() const { return nullptr; }
};

// The default output device through PortAudio, or, when there is none (no
// device, no sound server), an output that is not running.
std::unique_ptr<AudioOutput> OpenDefaultOutput(ToneScheduler& mixer);

} // namespace audio
