// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/WholeFile.h"

#include "files/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace files {

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// Closes the descriptor when it leaves scope, so every early return in ReadWholeFile releases it;
// copying is deleted so it is closed only once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A write may take fewer bytes than asked or be interrupted first, so the loop resumes from done,
// retrying on EINTR, until every byte is out.
std::error_code WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        done += static_cast<std::size_t>(written);
    }
    return {};
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error) {
    error.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file or a path through a non-directory counts as absent: nullopt with error
        // clear, as the header states; any other open failure sets error.
        if (errno != ENOENT && errno != ENOTDIR)
            error = LastError();
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
    // Reads 16 KiB at a time until read returns 0; an interrupted read is retried, and any other
    // failure drops what was read so far.
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = LastError();
            return std::nullopt;
        }
        if (got == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

std::error_code ReplaceWholeFile(const std::string& path, const std::string& content) {
    ReplacementFile file;
    // An early return destroys file, whose destructor removes the temporary, so the target stays
    // as it was; Commit cleans up after its own failures.
    if (const std::error_code error = file.Create(path))
        return error;
    if (const std::error_code error = WriteAll(file.Descriptor(), content))
        return error;
    return file.Commit();
}

} // namespace files
