// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>
#include <sys/types.h>
#include <system_error>

namespace files {

// A file written beside its target under a temporary name that takes the
// target's place only when committed: until then, and whenever anything
// fails, the target is as it was and the temporary file is removed. A target
// that is there already keeps its mode; a new one gets the usual mode for
// new files (the umask applies).
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file for path; refuses a target that is a
    // directory, not a regular file, or not writable.
    std::error_code Create(const std::string& path);
    // Open for reading and writing while created and not yet committed.
    int Descriptor() const { return fd_; }
    // Flushes the file to disk and renames it over the target.
    std::error_code Commit();

private:
    void Discard();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool keepMode_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

} // namespace files
