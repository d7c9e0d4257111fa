// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/PosixSerialPorts.h"

#include "key/PosixSerialLine.h"

namespace key {

std::string PosixSerialPorts::DevicePath(int portNumber) const {
    // Port 0 and negative numbers give no device without asking the mapping.
    if (portNumber <= 0)
        return std::string();
    return deviceOf_(portNumber);
}

std::unique_ptr<SerialLine> PosixSerialPorts::Open(int portNumber, std::error_code& why) {
    const std::string path = DevicePath(portNumber);
    // An empty path, from port 0 or from the mapping, is reported as no_such_device and never
    // handed to open().
    if (path.empty()) {
        why = std::make_error_code(std::errc::no_such_device);
        return nullptr;
    }
    return PosixSerialLine::Open(path, why);
}

} // namespace key
