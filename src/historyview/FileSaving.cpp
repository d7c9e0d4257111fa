// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/FileSaving.h"

#include "files/ReplacementFile.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace historyview {

// The file is opened through files::ReplacementFile, and Commit is reached only after every byte
// is written.
std::string SaveBytes(const std::string& path, std::string_view bytes) {
    files::ReplacementFile file;
    if (const std::error_code error = file.Create(path))
        return error.message();
    while (!bytes.empty()) {
        // write may take fewer bytes than asked. The loop drops what was written and goes on, and
        // an EINTR interruption is simply retried.
        const ssize_t written = ::write(file.Descriptor(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // An error returns before Commit, so a partly written file is never committed.
            return std::error_code(errno, std::generic_category()).message();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (const std::error_code error = file.Commit())
        return error.message();
    return {};
}

} // namespace historyview
