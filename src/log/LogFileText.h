// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <system_error>

namespace keylog {

// Why a file's content cannot be shown as a keying log.
enum class LogFileError {
    HasNulBytes = 1, // binary data, not text
    NotUtf8,         // bytes that are no UTF-8 text
    TooLarge,        // more than kMostLogFileBytes
    Utf16,           // text, but in UTF-16 (with or without its byte-order mark)
    Utf32,           // text, but in UTF-32 (with its byte-order mark)
};
const std::error_category& LogFileCategory();
std::error_code make_error_code(LogFileError error);

// The largest log file taken, by the window and the command-line tools
// alike: ten times a day of hand keying, and a log that size is analysed in
// a few seconds.
constexpr std::size_t kMostLogFileBytes = 64u << 20;

// The content of a log file as the text box shows it: UTF-8 text with its
// line ends (CR LF, or a lone CR as old Mac files have them) made LF and a
// leading byte-order mark left out. A file that is no text, or text in
// another encoding, is refused with the reason.
std::optional<std::string> LogFileText(std::string content, std::error_code& error);

} // namespace keylog

template <> struct std::is_error_code_enum<keylog::LogFileError> : std::true_type {};
