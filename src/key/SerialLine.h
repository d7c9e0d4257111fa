// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace key {

// The modem status lines a key's contacts are wired to, as bits of a set.
// Our own values, not the kernel's TIOCM_* ones, so that callers and fakes
// need no ioctl header.
enum ModemLine : unsigned {
    kDsr = 1u << 0,
    kCts = 1u << 1,
};

// One open serial device, as the key input uses it: DTR driven, DSR and CTS
// read and waited on. The object stays valid after Close(); every call on a
// closed or vanished device fails and never reaches another device.
class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Raw 9600 baud with the receiver on and modem control ignored; DTR
    // asserted until Close(). False when the device refused a setting.
    virtual bool ApplyLineSettings() = 0;

    // Blocks until any line of the set (ModemLine bits) changes; a change of
    // one of them since the previous wait returns at once. Several changes
    // before the waiter wakes are one return: read the levels after it.
    // False when the wait failed, the device vanished, or Close() ran (from
    // any thread: it ends a pending wait promptly).
    virtual bool WaitLinesChange(unsigned lines) = 0;
    // Those lines of the set that are asserted, read together at one moment;
    // nothing when closed or failing.
    virtual std::optional<unsigned> AssertedLines(unsigned lines) = 0;

    // The straight key's view: DSR alone.
    bool WaitDsrChange() { return WaitLinesChange(kDsr); }
    // True while DSR is asserted; false when closed or failing.
    bool Dsr() {
        const std::optional<unsigned> asserted = AssertedLines(kDsr);
        return asserted && (*asserted & kDsr) != 0;
    }

    // Drops whatever waits in the buffers, both ways.
    virtual void Purge() = 0;
    // Ends any pending wait, drops DTR and releases the device.
    virtual void Close() = 0;
};

// The serial ports COM1, COM2, ... as the port list numbers them.
class SerialPorts {
public:
    virtual ~SerialPorts() = default;

    // The device a port number opens; empty when there is none (port 0).
    virtual std::string DevicePath(int portNumber) const = 0;
    // Opens the port exclusively; nothing when it does not exist, another
    // program holds it, or access is denied, with the reason in why (an
    // errno: ENOENT, EACCES, EBUSY...).
    virtual std::unique_ptr<SerialLine> Open(int portNumber, std::error_code& why) = 0;
};

} // namespace key
