// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "files/UserDirectories.h"

#include <string>

namespace settings {

// Where the settings file lives, with a trailing "/". It is configuration the
// user may edit by hand, so it goes where configuration goes (beside a
// writable program, else the user's config folder), never among the data
// the program makes.
inline std::string SettingsDirectory() {
    return files::ConfigDirectory();
}

} // namespace settings
