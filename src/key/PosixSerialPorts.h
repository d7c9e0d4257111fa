// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/SerialLine.h"

#include <functional>
#include <string>

namespace key {

// COMn as the user sees it, mapped to a device by the mapping handed in (the
// settings' [ports] section in the program). Port 0 (nothing selected)
// opens nothing. The mapping is asked at every open, so an edit of where it
// comes from takes effect at the next Open.
class PosixSerialPorts final : public SerialPorts {
public:
    // The device of port n (from 1).
    using PortMapping = std::function<std::string(int portNumber)>;

    explicit PosixSerialPorts(PortMapping deviceOf) : deviceOf_(std::move(deviceOf)) {}

    std::string DevicePath(int portNumber) const override;
    std::unique_ptr<SerialLine> Open(int portNumber, std::error_code& why) override;

private:
    PortMapping deviceOf_;
};

} // namespace key
