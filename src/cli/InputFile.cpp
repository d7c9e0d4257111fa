// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/InputFile.h"

#include "cli/Output.h"

#include "log/LogFileText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// Read a piece at a time, so that a stream that never ends is given up one
// piece past the size limit rather than when memory runs out.
constexpr std::size_t kReadPieceBytes = 1u << 16;

// Reads fd to its end in pieces, stopping one byte past kMostLogFileBytes so that an oversized or
// endless input is refused as TooLarge.
std::optional<std::string> ReadAll(int fd, std::error_code& error) {
    constexpr std::size_t most = keylog::kMostLogFileBytes;
    std::string content;
    struct stat status {};
    // Only a regular file has a size worth trusting up front; for a pipe or terminal the size
    // check in the loop is the only limit.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // A file far too large is refused before it is read.
        if (static_cast<std::uintmax_t>(status.st_size) > most) {
            error = keylog::LogFileError::TooLarge;
            return std::nullopt;
        }
        content.reserve(static_cast<std::size_t>(status.st_size));
    }
    for (;;) {
        const std::size_t have = content.size();
        if (have > most) {
            error = keylog::LogFileError::TooLarge;
            return std::nullopt;
        }
        // Each piece is capped so the buffer never holds more than most + 1 bytes. With most 100
        // and have 100, the piece is 1 byte; if it arrives, have becomes 101 and the next turn
        // refuses.
        const std::size_t piece = std::min(kReadPieceBytes, most + 1 - have);
        content.resize(have + piece);
        const ssize_t got = ::read(fd, content.data() + have, piece);
        // errno is saved before the resize below, which may allocate and so change errno.
        const int readError = got < 0 ? errno : 0;
        // A failed read returns -1, so the buffer shrinks back to the bytes already held.
        content.resize(have + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0)
            return content;
        // EINTR means the read was interrupted before any data arrived, so the loop simply reads
        // again.
        if (readError != 0 && readError != EINTR) {
            error = std::error_code(readError, std::system_category());
            return std::nullopt;
        }
    }
}

} // namespace

std::optional<std::string> ReadInput(const std::string& path, std::error_code& error) {
    error.clear();
    std::optional<std::string> content;
    if (path == "-") {
        content = ReadAll(STDIN_FILENO, error);
    } else {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = std::error_code(errno, std::system_category());
            return std::nullopt;
        }
        content = ReadAll(fd, error);
        ::close(fd);
    }
    if (!content)
        return std::nullopt;
    // The raw bytes still pass through LogFileText, which sets error itself when the content is
    // not acceptable log text.
    return keylog::LogFileText(std::move(*content), error);
}

std::optional<std::string> ReadToolInput(const std::string& path) {
    std::error_code error;
    std::optional<std::string> text = ReadInput(path, error);
    if (!text)
        Fail(kUnreadableInput, "cannot read " + path + ": " + error.message());
    return text;
}

std::optional<std::string> GivenText(const std::string& text, bool fileGiven,
                                     const std::string& file) {
    return fileGiven ? ReadToolInput(file) : std::optional<std::string>(text);
}

bool OutputIsInput(const std::string& input, const std::string& output) {
    std::error_code unknown;
    // The error_code overload does not throw; when either path does not exist, such as an output
    // not yet created, it yields false, so a new output file is allowed.
    return input != "-" && !output.empty() && std::filesystem::equivalent(input, output, unknown);
}

} // namespace cli
