// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/KeyChangeListener.h"
#include "key/KeyPort.h"
#include "key/KeyWatcher.h"
#include "recording/Sidetone.h"
#include "timing/Timers.h"

#include <memory>
#include <system_error>

namespace recording {

// A recording: the key's port open, its watcher stamping each change, the
// sidetone following the key while the monitor is on, and every change
// handed to the log's listener.
//
// Start, Stop and the monitor switch belong to one thread (the window's);
// the key changes reach the sidetone and then the log's listener on the
// key watcher's thread, so the tone never waits for the window.
class Recording final : private key::KeyChangeListener {
public:
    Recording(key::SerialPorts& ports, timing::Timers& timers, Sidetone& sidetone,
              key::KeyChangeListener& log);
    ~Recording() override;
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Opens the port (1 for "COM1") and starts watching it, ending the
    // recording under way first. On failure nothing records and the error
    // says why; a held tone ends.
    [[nodiscard]] std::error_code Start(int portNumber, bool monitor);
    // The system's reason the last Start could not open the port.
    std::error_code OpenFailure() const { return port_.OpenFailure(); }
    // Ends the recording, if any, and the tone held.
    void Stop();
    bool Running() const { return watcher_ != nullptr; }

    // Unticked, a held tone ends; ticked, the next key-down sounds.
    void SetMonitor(bool on);
    // The next key change starts a new time base, so a new log starts near 0.
    void RestartTimeBase();

private:
    void KeyChanged(bool down, std::uint32_t elapsedMs) override;
    void EndWatcher();

    timing::Timers& timers_;
    Sidetone& sidetone_;
    key::KeyChangeListener& log_;
    key::KeyPort port_;
    std::unique_ptr<key::KeyWatcher> watcher_; // exactly while recording
};

} // namespace recording
