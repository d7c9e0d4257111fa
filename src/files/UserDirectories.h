// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace files {

// The folders the program keeps its files in, each with a trailing "/" and
// chosen by one rule: beside the executable when that folder is writable (a
// build tree, a portable copy), otherwise the user's own folder of that kind
// as the XDG base directories name it, made if missing. Installed under /usr,
// the program keeps them where the user can write them.

// Configuration: $XDG_CONFIG_HOME/tappolog/ ($HOME/.config/tappolog/ when that
// is unset or not an absolute path).
std::string ConfigDirectory();
// Data the program makes and keeps: $XDG_DATA_HOME/tappolog/
// ($HOME/.local/share/tappolog/ when that is unset or not an absolute path).
std::string DataDirectory();

// The same choices from given facts: the executable's folder and the values
// of the XDG variable and HOME (null when unset). They make nothing.
std::string ChooseConfigDirectory(const std::string& executableDirectory, const char* xdgConfigHome,
                                  const char* home);
std::string ChooseDataDirectory(const std::string& executableDirectory, const char* xdgDataHome,
                                const char* home);

} // namespace files
