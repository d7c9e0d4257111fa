// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>

namespace sessions {

// A running process as the library remembers who writes a session: its id
// and when it started (clock ticks since boot), so an id the system has
// since given to another process is not mistaken for the writer.
struct ProcessIdentity {
    std::int64_t pid = 0;
    std::int64_t startTicks = 0;
};

ProcessIdentity ThisProcess();
// Whether that process still runs.
bool StillRunning(const ProcessIdentity& process);

} // namespace sessions
