// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/UserDirectories.h"
#include "support/FilePermissionsApply.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::TempDir;

// The config and the data folder are one rule over two XDG base directories;
// every case is asked of the folder it names.
using Choice = std::string (*)(const std::string& executableDirectory, const char* xdgHome,
                               const char* home);

// Pairs a chooser with the name printed when a case fails, so one loop can ask the config rule and
// the data rule alike.
struct Folder {
    const char* name;
    Choice choose;
};

const Folder kConfig{"config", files::ChooseConfigDirectory};
const Folder kData{"data", files::ChooseDataDirectory};

// With a program folder that can be written to, both choices give back that folder as passed,
// whatever the XDG variable and HOME hold.
TEST(UserDirectoriesTest, AWritableProgramFolderKeepsThemBesideTheProgram) {
    TempDir program;
    for (const Folder& folder : {kConfig, kData})
        EXPECT_EQ(folder.choose(program.Path(""), "/elsewhere", "/home/anna"), program.Path(""))
            << folder.name;
}

TEST(UserDirectoriesTest, AReadOnlyProgramFolderSendsThemToTheUsersFolders) {
    TempDir program;
    // Mode 0555 leaves the folder readable and searchable but not writable, which sends every case
    // below to the user's folders.
    ASSERT_EQ(::chmod(program.Path("").c_str(), 0555), 0);
    const testing_support::FilePermissionsApply asAUser;
    // The XDG variable's value (nullptr for unset), HOME, and the exact path expected, which
    // always ends in "tappolog/".
    struct Case {
        Folder folder;
        const char* xdgHome;
        const char* home;
        const char* expected;
    };
    // A trailing slash on the variable is not doubled; an unset, empty or relative variable falls
    // back to HOME plus .config or .local/share.
    const Case cases[] = {
        {kConfig, "/cfg", "/home/anna", "/cfg/tappolog/"},
        {kConfig, "/cfg/", "/home/anna", "/cfg/tappolog/"},
        {kConfig, nullptr, "/home/anna", "/home/anna/.config/tappolog/"},
        {kConfig, "", "/home/anna", "/home/anna/.config/tappolog/"},
        {kConfig, "relative/cfg", "/home/anna", "/home/anna/.config/tappolog/"}, // not absolute
        {kConfig, "/cfg", nullptr, "/cfg/tappolog/"}, // HOME is not asked when the variable holds
        {kData, "/data", "/home/anna", "/data/tappolog/"},
        {kData, "/data/", "/home/anna", "/data/tappolog/"},
        {kData, nullptr, "/home/anna", "/home/anna/.local/share/tappolog/"},
        {kData, "", "/home/anna", "/home/anna/.local/share/tappolog/"},
        {kData, "relative/data", "/home/anna", "/home/anna/.local/share/tappolog/"},
        {kData, "/data", nullptr, "/data/tappolog/"},
    };
    // A null value prints as "(unset)" so that a failing case can be told apart from one whose
    // variable holds an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(c.folder.choose(program.Path(""), c.xdgHome, c.home), c.expected)
            << c.folder.name << ": " << (c.xdgHome ? c.xdgHome : "(unset)") << ", HOME "
            << (c.home ? c.home : "(unset)");
}

} // namespace
