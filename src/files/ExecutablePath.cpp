// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/ExecutablePath.h"

#include <climits>
#include <unistd.h>

namespace files {

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so the returned length bounds the text; any failure
    // falls back to "./".
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "./";
    const std::string executable(path, static_cast<std::size_t>(length));
    // Keeps everything through the last slash: /opt/t/bin/tappolog gives /opt/t/bin/.
    return executable.substr(0, executable.rfind('/') + 1);
}

} // namespace files
