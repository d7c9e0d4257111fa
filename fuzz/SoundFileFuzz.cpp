// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Feeds arbitrary bytes to the listener as a sound file: whatever a person
// imports must be refused or heard without undefined behaviour or a hang,
// and what is heard must be a keying log: lines "time<TAB>state", times
// never going back, states down and up by turns from a key-down at 0.
#include "listen/SoundFileListening.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("sound", 0);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const listening::Heard heard = listening::ListenToSoundFile(path);
    ::close(fd);
    if (heard.outcome != listening::Heard::Outcome::Heard) {
        if (!heard.log.empty() || heard.reason.empty())
            std::abort();
        return 0;
    }
    std::istringstream lines(heard.log);
    long ms = 0, last = 0;
    int state = 0, expected = 1, count = 0;
    while (lines >> ms >> state) {
        if ((count == 0 && ms != 0) || ms < last || state != expected)
            std::abort();
        last = ms;
        expected = 1 - expected;
        ++count;
    }
    if (count == 0 || expected != 1)
        std::abort();
    return 0;
}
