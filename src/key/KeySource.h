// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace key {

// Where a recording hears the key from.
enum class KeySource : std::uint8_t {
    SerialKey,    // a straight key on the serial port: DSR, DTR as the supply
    SerialPaddle, // a paddle on the serial port: dit on DSR, dah on CTS
    Keyboard,     // the keyboard or a USB key adapter: Left Ctrl or [ dit, Right Ctrl or ] dah
};

// The name a source has in the settings file ("serial-key",
// "serial-paddle", "keyboard") and in the session library.
std::string_view NameOf(KeySource source);
std::optional<KeySource> KeySourceNamed(std::string_view name);

// Whether the source has paddles for a keyer (the keyboard has both).
constexpr bool HasPaddles(KeySource source) {
    return source != KeySource::SerialKey;
}
// Whether the source is a serial port, chosen in the port list.
constexpr bool OnSerialPort(KeySource source) {
    return source != KeySource::Keyboard;
}

} // namespace key
