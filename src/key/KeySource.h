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
    SoundInput,   // a keyed tone on a sound input: a practice oscillator, a receiver
};

// The name a source has in the settings file ("serial-key",
// "serial-paddle", "keyboard", "sound-input") and in the session library.
std::string_view NameOf(KeySource source);
std::optional<KeySource> KeySourceNamed(std::string_view name);

// Whether the source has paddles for a keyer (the keyboard has both).
constexpr bool HasPaddles(KeySource source) {
    return source == KeySource::SerialPaddle || source == KeySource::Keyboard;
}
// Whether the source is a serial port, chosen in the port list.
constexpr bool OnSerialPort(KeySource source) {
    return source == KeySource::SerialKey || source == KeySource::SerialPaddle;
}

} // namespace key
