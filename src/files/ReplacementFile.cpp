// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/ReplacementFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::string RandomSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    std::string suffix(6, ' ');
    for (char& letter : suffix)
        letter = kLetters[pick(device)];
    return suffix;
}

} // namespace

ReplacementFile::~ReplacementFile() {
    Discard();
}

std::error_code ReplacementFile::Create(const std::string& path) {
    Discard();
    // Through a symbolic link, the file it names is replaced, not the link.
    target_ = path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr)
        target_ = resolved;

    struct stat existing {};
    keepMode_ = ::stat(target_.c_str(), &existing) == 0;
    if (keepMode_) {
        if (S_ISDIR(existing.st_mode))
            return std::make_error_code(std::errc::is_a_directory);
        // Renaming over a device or a pipe would take it away.
        if (!S_ISREG(existing.st_mode))
            return std::make_error_code(std::errc::operation_not_supported);
        // The folder may allow the rename; the file's own permission says no.
        // Asked with the effective ids, the ones that open a file.
        if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            return LastError();
        mode_ = existing.st_mode & 07777;
        owner_ = existing.st_uid;
        group_ = existing.st_gid;
    } else if (errno != ENOENT) {
        return LastError();
    }

    // As mkstemp names it, but created with the mode of a new file, which
    // mkstemp would narrow to the owner.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = target_ + "." + RandomSuffix();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = std::move(name);
            return {};
        }
        if (errno != EEXIST)
            return LastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

std::error_code ReplacementFile::Commit() {
    if (fd_ < 0)
        return std::make_error_code(std::errc::bad_file_descriptor);
    std::error_code error;
    if ((keepMode_ && ::fchmod(fd_, mode_) != 0) || ::fsync(fd_) != 0)
        error = LastError();
    if (!error && keepMode_)
        (void)::fchown(fd_, owner_, group_); // only a privileged user may; fine if not
    if (!error) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0)
            error = LastError();
        else
            temporary_.clear();
    }
    if (error)
        Discard();
    return error;
}

void ReplacementFile::Discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
}

} // namespace files
