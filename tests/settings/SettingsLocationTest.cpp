// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/SettingsLocation.h"
#include "support/FilePermissionsApply.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::TempDir;

TEST(SettingsLocationTest, AWritableProgramFolderKeepsTheSettingsBesideTheProgram) {
    TempDir program;
    // A writable program folder wins whatever the config home and home directory are.
    EXPECT_EQ(settings::ChooseSettingsDirectory(program.Path(""), "/elsewhere", "/home/anna"),
              program.Path(""));
}

// A read-only program folder falls back to $XDG_CONFIG_HOME/tappolog/ when that is absolute.
// Otherwise, unset, empty or relative, it falls back to <home>/.config/tappolog/. The result
// always ends in one slash, with no doubled slash from "/cfg/".
TEST(SettingsLocationTest, AReadOnlyProgramFolderSendsThemToTheUsersConfigFolder) {
    TempDir program;
    ASSERT_EQ(::chmod(program.Path("").c_str(), 0555), 0);
    // Held for the whole loop, so every case sees the folder as read-only.
    const testing_support::FilePermissionsApply asAUser;
    struct Case {
        const char* xdgConfigHome;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/anna", "/cfg/tappolog/"},
        {"/cfg/", "/home/anna", "/cfg/tappolog/"},
        {nullptr, "/home/anna", "/home/anna/.config/tappolog/"},
        {"", "/home/anna", "/home/anna/.config/tappolog/"},
        {"relative/cfg", "/home/anna", "/home/anna/.config/tappolog/"}, // not absolute: ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings::ChooseSettingsDirectory(program.Path(""), c.xdgConfigHome, c.home),
                  c.expected)
            << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)");
}

} // namespace
