// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <string>

namespace ui {

// What other threads hand the main window, to be handled on its own thread.
struct WindowEvent {
    enum class Kind {
        KeyChanged,   // a recording's key change: keyDown, elapsedMs
        PlayStepDue,  // the playback's timer has run out: walk on
        Notice,       // the session library has something to say: text
        SessionKept,  // a session has ended and is in the library
        ContactTaken, // a keyer took a paddle contact: paddle, keyDown (closed), elapsedMs
    };
    Kind kind = Kind::PlayStepDue;
    bool keyDown = false;
    std::uint32_t elapsedMs = 0;
    std::string text = {};
    std::uint8_t paddle = 0; // 0 dit, 1 dah
};

} // namespace ui
