// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>

namespace key {

// Told of each change of the key, on the key watcher's own thread: the new
// state and the milliseconds since the recording's time base.
class KeyChangeListener {
public:
    virtual ~KeyChangeListener() = default;
    virtual void KeyChanged(bool down, std::uint32_t elapsedMs) = 0;
};

} // namespace key
