/*
 * Reads a whole file, and replaces one's content so that readers see either the old text or the
 * new, never a part. ReadWholeFile reads in 16 KiB pieces and retries reads cut short by a signal;
 * a missing file gives no content and no error, so callers can tell it from one that could not be
 * read. ReplaceWholeFile follows links to the real file and makes a missing one in place. An
 * existing regular file is replaced by writing and syncing a temporary file beside it, then
 * renaming that over the target. FileDescriptor closes the descriptor on every early return.
 */
#include "settings/FileText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace settings {

namespace {

// Must be called right after the failing call, before anything else can change errno.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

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
    // Hands the descriptor to the caller, so the caller can check close's result; the destructor
    // then has nothing left to close.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

std::error_code WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        // A write may take fewer bytes than asked. The loop goes on from where it stopped, and
        // retries when a signal interrupts it.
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

// Writes the content to a temporary file beside the target and renames it
// over the target, keeping the target's mode and, where allowed, its owner.
std::error_code ReplaceByRename(const std::string& target, const struct stat& existing,
                                const std::string& content) {
    // mkostemp replaces the six X's and makes the file exclusively. It lies in the target's
    // folder, so the rename stays within one file system.
    std::string temporary = target + ".XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return LastError();
    std::error_code error = WriteAll(fd.get(), content);
    // Copies the permission bits, including setuid, setgid and sticky, over the temporary file's
    // own mode. The sync puts the content on disk before the name points to it.
    if (!error && (::fchmod(fd.get(), existing.st_mode & 07777) != 0 || ::fsync(fd.get()) != 0))
        error = LastError();
    if (!error) {
        (void)::fchown(fd.get(), existing.st_uid, existing.st_gid); // only root may; fine if not
        // close is checked because a write error can first show at close.
        if (::close(fd.release()) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0)
            error = LastError();
    }
    // On any failure the temporary file is removed, and the target is left as it was.
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error) {
    error.clear();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        // A missing file or a missing folder on the path means there is no file: nullopt with the
        // error left clear.
        if (errno != ENOENT && errno != ENOTDIR)
            error = LastError();
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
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
    std::string target = path;
    char resolved[PATH_MAX];
    // Resolving links makes the rename replace the file a link points to, not the link itself.
    // When realpath fails, for example because the file is missing, the path is used as given.
    if (::realpath(path.c_str(), resolved) != nullptr)
        target = resolved;

    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return LastError();
        // A new file is created in place: there is nothing to keep whole.
        FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.get() < 0)
            return LastError();
        if (const std::error_code error = WriteAll(fd.get(), content))
            return error;
        if (::close(fd.release()) != 0)
            return LastError();
        return {};
    }
    if (!S_ISREG(existing.st_mode))
        return std::make_error_code(std::errc::is_a_directory);
    // rename needs only the folder to be writable. This check keeps a file the user cannot write
    // from being replaced anyway.
    if (::access(target.c_str(), W_OK) != 0)
        return LastError();
    return ReplaceByRename(target, existing, content);
}

} // namespace settings
