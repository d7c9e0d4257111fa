// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/KeyPort.h"
#include "key/KeyWatcher.h"
#include "log/KeyChange.h"
#include "recording/KeySetup.h"
#include "recording/KeyerRun.h"
#include "recording/Sidetone.h"
#include "recording/SoundKey.h"
#include "timing/Timers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>

namespace recording {

// A recording: the key's source heard, each change stamped, the sidetone
// following the key while the monitor is on, and every change handed to the
// log's listener. A straight key on the serial port (or a paddle's dit
// contact, in the keyer's straight mode) is the key port and its watcher; a
// paddle is the keyer (KeyerRun), which keys the log and the tones; the
// keyboard is told of by the window, as its events come; a sound input is
// listened to (SoundKey), and its tone needs no sidetone: it is heard.
//
// Start, Stop, the monitor switch and the keyboard belong to one thread
// (the window's); a serial key's changes reach the sidetone and then the
// log's listener on the key watcher's thread, so the tone never waits for
// the window; a keyer's reach the log's listener on the keyer's thread.
class Recording final : private keylog::KeyChangeListener, private key::ContactListener {
public:
    // How long after its sound a sound input's edge reaches the log, at
    // most now; 0 for every other source.
    double SoundKeyLagSeconds() const { return soundKey_ ? soundKey_->LagSeconds() : 0; }

    // The contacts a keyer takes go to `contacts` (may be null).
    Recording(key::SerialPorts& ports, timing::Timers& timers, Sidetone& sidetone,
              keylog::KeyChangeListener& log, ContactsTaken* contacts = nullptr);
    ~Recording() override;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Opens the port (1 for "COM1") and starts watching it, ending the
    // recording under way first. On failure nothing records and the error
    // says why; a held tone ends.
    [[nodiscard]] std::error_code Start(int portNumber, bool monitor) {
        return Start(KeySetup{}, portNumber, monitor);
    }
    // As above, from the setup's source (the keyboard opens no port).
    [[nodiscard]] std::error_code Start(const KeySetup& setup, int portNumber, bool monitor);
    // The system's reason the last Start could not open the port.
    std::error_code OpenFailure() const { return port_.OpenFailure(); }
    // Ends the recording, if any, and the tone held.
    void Stop();
    bool Running() const { return running_; }

    // Unticked, a held tone ends; ticked, the next key-down sounds.
    void SetMonitor(bool on);
    // The next key change starts a new time base, so a new log starts near 0.
    void RestartTimeBase();
    // The keyer's mode and speed, from its next element on; a new source
    // waits for the next Start.
    void Configure(const keyer::KeyerSettings& settings);
    const KeySetup& Setup() const { return setup_; }

    // The window's thread, while the keyboard records: a contact pressed or
    // released at eventMs, the time the event carries (the display
    // server's clock), so a busy window does not shift it.
    void KeyboardContact(keyer::Paddle paddle, bool closed, std::uint32_t eventMs);
    // Paddle changes handed to the keyer in this recording (for tests).
    std::uint64_t PaddleChanges() const { return keyer_ ? keyer_->PaddleChanges() : 0; }
    bool KeyboardRecording() const {
        return Running() && setup_.source == key::KeySource::Keyboard;
    }

private:
    void KeyChanged(keylog::KeyChange change) override;
    // A serial paddle's contact, on its watcher's thread: to the keyer.
    void ContactChanged(key::Contact contact, bool closed, std::uint32_t elapsedMs) override;
    void EndWatcher();

    timing::Timers& timers_;
    Sidetone& sidetone_;
    keylog::KeyChangeListener& log_;
    ContactsTaken* contacts_;
    key::KeyPort port_;
    KeySetup setup_;
    bool running_ = false;
    bool monitor_ = false;
    std::unique_ptr<key::KeyWatcher> watcher_; // while a serial key records
    std::unique_ptr<KeyerRun> keyer_;          // while a keyer keys
    std::unique_ptr<SoundKey> soundKey_;       // while a sound input records
    // The keyboard's straight key: its time base on the event clock.
    std::optional<std::uint32_t> keyboardBaseMs_;
    bool keyboardDown_ = false;
};

} // namespace recording
