// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace cli {

// The whole content of a file, or of standard input for "-".
std::optional<std::string> ReadInput(const std::string& path, std::error_code& error);

} // namespace cli
