// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>

namespace keylog {

// One change of the key, as a keying log's line holds it: the milliseconds
// since the recording's time base and the key's new state. A time earlier
// than the one before is the time base restarted (Delete All while
// recording).
struct KeyChange {
    std::int64_t timeMs = 0;
    bool down = false;
    bool operator==(const KeyChange&) const = default;
};

// Told of each change of the key, on the thread that took it (a key
// watcher, the keyer's, a sound input's reader, the window's for the
// keyboard).
class KeyChangeListener {
public:
    virtual ~KeyChangeListener() = default;
    virtual void KeyChanged(KeyChange change) = 0;
};

} // namespace keylog
