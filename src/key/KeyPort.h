// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/SerialLine.h"

#include <atomic>
#include <memory>
#include <optional>
#include <system_error>

namespace key {

// Why a key port did not open.
enum class KeyPortError {
    AlreadyOpen = 1, // a port is open already; it stays as it was
    OpenFailed = 2,  // no such port, held by another program, or access denied
};
const std::error_category& KeyPortCategory();
std::error_code make_error_code(KeyPortError error);

// The serial port the key is wired to: DTR asserted while open, a straight
// key read on DSR, a paddle's dit on DSR and its dah on CTS. Opened and closed
// on one thread (the window's); the key watcher waits on it and reads the
// lines from its own thread.
class KeyPort {
public:
    explicit KeyPort(SerialPorts& ports) : ports_(ports) {}
    ~KeyPort() { Close(); }

    KeyPort(const KeyPort&) = delete;
    KeyPort& operator=(const KeyPort&) = delete;

    // Opens the port the list numbers portNumber (1 for "COM1") and applies
    // the line settings; a device that refuses a setting is used all the
    // same, with whatever it accepted.
    [[nodiscard]] std::error_code Open(int portNumber);
    // Why the last OpenFailed came: the system's reason (ENOENT, EACCES,
    // EBUSY...); clear after an open that worked.
    std::error_code OpenFailure() const { return openFailure_; }
    // Drops what waits in the buffers, drops DTR and releases the device; a
    // wait under way on another thread ends.
    void Close();
    bool IsOpen() const { return line_.load() != nullptr; }

    // Any thread. False when the port is closed, the wait failed, or Close()
    // ran meanwhile.
    bool WaitDsrChange();
    // Any thread. True while DSR is asserted; false when closed or failing.
    bool Dsr();
    // Any thread: SerialLine's wait and read of a set of lines (ModemLine
    // bits). The wait is false, the read nothing, when the port is closed, the
    // call failed, or Close() ran meanwhile.
    bool WaitLinesChange(unsigned lines);
    std::optional<unsigned> AssertedLines(unsigned lines);

private:
    SerialPorts& ports_;
    // The open device, null exactly while the port is closed. Written by
    // Open and Close; read by the key watcher before every wait.
    std::atomic<SerialLine*> line_{nullptr};
    // Opening thread: the device line_ points at while open, and the one
    // closed last. A watcher that loaded line_ just before Close() still calls
    // into a live (closed) device, whose calls then fail; by the next Close()
    // that watcher has long been waited for.
    std::unique_ptr<SerialLine> openLine_;
    std::unique_ptr<SerialLine> closedLine_;
    std::error_code openFailure_;
};

} // namespace key

template <> struct std::is_error_code_enum<key::KeyPortError> : std::true_type {};
