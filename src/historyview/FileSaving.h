// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>
#include <string_view>

namespace historyview {

// Writes the bytes as the file at path, replacing it only once all are on
// the disk; "" when that worked, else why not.
std::string SaveBytes(const std::string& path, std::string_view bytes);

} // namespace historyview
