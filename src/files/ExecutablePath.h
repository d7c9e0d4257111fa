// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace files {

// The directory of the running executable, with its trailing "/", whatever
// the working directory is.
std::string ExecutableDirectory();

} // namespace files
