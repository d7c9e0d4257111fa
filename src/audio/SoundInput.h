// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace audio {

// A sound input (a sound server's source, a sound card's line in) heard
// through PortAudio: mono at the device's own rate. The audio callback only
// copies each buffer into a lock-free queue; a reader thread of its own
// hands them on, so the work done on them never holds up the device. The
// samples themselves are the clock: through a sound server buffers arrive
// in bursts whose times wander by tens of milliseconds.
class SoundInput {
public:
    // Frames as they come, on the reader thread: count mono samples at rate.
    using Receiver = std::function<void(const float* samples, std::size_t count, int rate)>;

    // The input devices there are, by name (a sound server's inputs appear
    // as the devices it offers, "default" or "pulse" among them).
    static std::vector<std::string> DeviceNames();

    virtual ~SoundInput() = default;
    virtual int Rate() const = 0;
    // Buffers the device gave that the reader could not take in time.
    virtual std::uint64_t Overruns() const = 0;
};

// Opens the named input device (empty: the default one) and starts
// handing its frames to receive; nothing, with the reason, when it cannot.
std::unique_ptr<SoundInput> OpenSoundInput(const std::string& device, SoundInput::Receiver receive,
                                           std::error_code& error);

} // namespace audio
