// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace settings {

// Where the settings file lives, with a trailing "/": beside the executable
// when that folder is writable (a build tree, a portable copy), otherwise in
// $XDG_CONFIG_HOME/tappolog/ ($HOME/.config/tappolog/ when that is unset or
// not an absolute path), made if missing. Installed under /usr, the program
// keeps its settings where the user can write them.
std::string SettingsDirectory();

// The same choice from given facts: the executable's folder and the values
// of XDG_CONFIG_HOME and HOME (null when unset). Makes nothing.
std::string ChooseSettingsDirectory(const std::string& executableDirectory,
                                    const char* xdgConfigHome, const char* home);

} // namespace settings
