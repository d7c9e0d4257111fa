// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace cli {

// The text of a file, or of standard input for "-", taken as the window's
// Log > Open takes a log file (keylog::LogFileText): at most
// keylog::kMostLogFileBytes of UTF-8 text, its line ends made LF. Reading
// stops once past that size, so an endless stream is refused too. Nothing,
// with the reason, when it cannot be read or is no such text.
std::optional<std::string> ReadInput(const std::string& path, std::error_code& error);

// The same for a tool: when the input cannot be had, says so in the one
// line every tool gives ("cannot read PATH: reason"); the tool then exits
// with kUnreadableInput.
std::optional<std::string> ReadToolInput(const std::string& path);
inline constexpr int kUnreadableInput = 2;

// Whether a command's output would be written over its input (the same
// file under any name); standard input ("-") is no file.
bool OutputIsInput(const std::string& input, const std::string& output);

// The text a command works on: the one given on the command line, or the
// content of the file given instead (nullopt, said on stderr, when it
// cannot be read).
std::optional<std::string> GivenText(const std::string& text, bool fileGiven,
                                     const std::string& file);

} // namespace cli
