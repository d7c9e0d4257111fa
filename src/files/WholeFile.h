// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace files {

// The whole content of a file; nothing when it does not exist (error clear)
// or exists but cannot be read (error set).
std::optional<std::string> ReadWholeFile(const std::string& path, std::error_code& error);

// Replaces the file's content so that a reader sees either the old text or the
// new one, never a part: a new file beside it, renamed over it. An existing
// file keeps its mode; a symbolic link keeps pointing at the file it named.
// Returns the error of the step that failed; the old file is then untouched.
[[nodiscard]] std::error_code ReplaceWholeFile(const std::string& path, const std::string& content);

} // namespace files
