// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>

namespace key {

// A key's contacts: a paddle's two, wired dit to DSR and dah to CTS. A
// straight key has the one, the dit's.
enum class Contact : std::uint8_t { Dit, Dah };

// Told of each change of a contact, on the key watcher's own thread: the
// contact, whether it closed or opened, and the milliseconds since the
// recording's time base. A contact is told closed before it is told open.
class ContactListener {
public:
    virtual ~ContactListener() = default;
    virtual void ContactChanged(Contact contact, bool closed, std::uint32_t elapsedMs) = 0;
};

} // namespace key
