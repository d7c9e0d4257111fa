// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/SoundInput.h"
#include "listen/Listener.h"
#include "log/KeyChange.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace recording {

// A key heard as a tone on a sound input: a practice oscillator, or a
// receiver's audio. The listener reads the input's sound as it comes, on
// the input's reader thread, and each edge it hears is told to the log at
// its time in the sound, counted in the input's own samples: the sound's
// clock is the keying's, whereas the times its buffers arrive at wander by
// tens of milliseconds through a sound server. So the log keeps the
// keying's exact rhythm, although each line comes a fraction of a second
// after its sound: the listener's lag.
class SoundKey {
public:
    explicit SoundKey(keylog::KeyChangeListener& log) : log_(log) {}
    ~SoundKey();
    SoundKey(const SoundKey&) = delete;
    SoundKey& operator=(const SoundKey&) = delete;

    // Starts listening to the named input (empty: the default one).
    std::error_code Start(const std::string& device);
    // Any thread: the next key-down starts a new time base (its time is 0).
    void RestartTimeBase() { restart_.store(true, std::memory_order_release); }
    // Any thread: how long after its sound an edge is told, at most now.
    double LagSeconds() const { return lagMs_.load(std::memory_order_relaxed) / 1000.0; }

private:
    // The input's reader thread.
    void Heard(const float* samples, std::size_t count, int rate);
    // The edges heard, to the log at their sounds' times.
    void TellEdges();

    keylog::KeyChangeListener& log_;
    std::unique_ptr<audio::SoundInput> input_;
    // Reader thread only (then the destructor's): the listener and the
    // time base, in seconds of the sound.
    std::unique_ptr<listening::Listener> listener_;
    std::optional<double> baseSeconds_;
    int rate_ = 0;
    std::atomic<bool> restart_{false};
    std::atomic<int> lagMs_{0};
};

} // namespace recording
