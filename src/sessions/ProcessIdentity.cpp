// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/ProcessIdentity.h"

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace sessions {

namespace {

// Field 22 of /proc/PID/stat; the name in field 2 may hold spaces and
// brackets, so fields are counted from the last ')'. -1 when unreadable.
std::int64_t StartTicks(std::int64_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    // Fields 3 to 21, then the start time.
    for (int number = 3; number <= 21; ++number)
        if (!(fields >> field))
            return -1;
    std::int64_t ticks = -1;
    fields >> ticks;
    return fields ? ticks : -1;
}

} // namespace

ProcessIdentity ThisProcess() {
    const std::int64_t pid = ::getpid();
    return {pid, StartTicks(pid)};
}

bool StillRunning(const ProcessIdentity& process) {
    if (process.pid <= 0)
        return false;
    const std::int64_t ticks = StartTicks(process.pid);
    return ticks >= 0 && ticks == process.startTicks;
}

} // namespace sessions
