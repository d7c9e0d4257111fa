// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/UserDirectories.h"

#include "files/ExecutablePath.h"

#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

// One of the XDG base directories: the variable that names it and where it
// is under the home folder when the variable does not.
struct BaseDirectory {
    const char* variable;
    const char* underHome;
};

constexpr BaseDirectory kConfigBase{"XDG_CONFIG_HOME", ".config"};
constexpr BaseDirectory kDataBase{"XDG_DATA_HOME", ".local/share"};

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

std::string ChooseDirectory(const BaseDirectory& base, const std::string& executableDirectory,
                            const char* xdgValue, const char* home) {
    if (Writable(executableDirectory))
        return executableDirectory;
    std::string folder;
    // The XDG rules ignore a relative path: it would depend on the working
    // directory.
    if (xdgValue && xdgValue[0] == '/')
        folder = xdgValue;
    else
        folder = std::string(home && home[0] ? home : "") + "/" + base.underHome;
    if (folder.back() != '/')
        folder += '/';
    return folder + "tappolog/";
}

std::string MadeDirectory(const BaseDirectory& base) {
    const char* home = std::getenv("HOME");
    const std::string fallbackHome = home && home[0] ? std::string() : HomeFromPasswd();
    const std::string executableDirectory = ExecutableDirectory();
    const std::string directory =
        ChooseDirectory(base, executableDirectory, std::getenv(base.variable),
                        fallbackHome.empty() ? home : fallbackHome.c_str());
    if (directory != executableDirectory)
        MakeDirectories(directory);
    return directory;
}

} // namespace

std::string ConfigDirectory() {
    return MadeDirectory(kConfigBase);
}

std::string DataDirectory() {
    return MadeDirectory(kDataBase);
}

std::string ChooseConfigDirectory(const std::string& executableDirectory, const char* xdgConfigHome,
                                  const char* home) {
    return ChooseDirectory(kConfigBase, executableDirectory, xdgConfigHome, home);
}

std::string ChooseDataDirectory(const std::string& executableDirectory, const char* xdgDataHome,
                                const char* home) {
    return ChooseDirectory(kDataBase, executableDirectory, xdgDataHome, home);
}

} // namespace files
