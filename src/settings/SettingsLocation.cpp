// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/SettingsLocation.h"

#include "settings/ExecutablePath.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

// Whether this process may create and replace files in the folder: the
// effective ids and capabilities, as a write would use them.
bool Writable(const std::string& directory) {
    return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string HomeFromPasswd() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

void MakeDirectories(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700); // an existing one stays as it is
}

} // namespace

std::string ChooseSettingsDirectory(const std::string& executableDirectory,
                                    const char* xdgConfigHome, const char* home) {
    if (Writable(executableDirectory))
        return executableDirectory;
    std::string base;
    if (xdgConfigHome && xdgConfigHome[0] == '/')
        base = xdgConfigHome;
    else
        base = std::string(home && home[0] ? home : "") + "/.config";
    if (base.back() != '/')
        base += '/';
    return base + "tappolog/";
}

std::string SettingsDirectory() {
    const char* home = std::getenv("HOME");
    const std::string fallbackHome = home && home[0] ? std::string() : HomeFromPasswd();
    const std::string executableDirectory = ExecutableDirectory();
    const std::string directory =
        ChooseSettingsDirectory(executableDirectory, std::getenv("XDG_CONFIG_HOME"),
                                fallbackHome.empty() ? home : fallbackHome.c_str());
    if (directory != executableDirectory)
        MakeDirectories(directory);
    return directory;
}

} // namespace settings
