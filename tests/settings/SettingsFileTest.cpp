// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/SettingsFile.h"
#include "support/FilePermissionsApply.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using settings::SettingsFile;
using testing_support::TempDir;

// The file begins with a hand-written comment and a foreign section, both of which must survive
// the writes.
TEST(SettingsFileTest, WritesThenReadsBackAndKeepsForeignLines) {
    TempDir dir;
    const std::string path = dir.Path("Tappolog.ini");
    dir.Write("Tappolog.ini", "; written by hand\n[mine]\nkeep=this\n[main]\nTOP=5\n");

    settings::SettingsFile ini(path);
    // A write returns a false value on success and the cause when refused, as the tests below
    // compare it with std::errc.
    EXPECT_FALSE(ini.WriteInteger("main", "top", 107));
    EXPECT_FALSE(ini.WriteInteger("main", "left", -192));
    EXPECT_FALSE(ini.WriteInteger("setup", "port", 0));

    // The existing TOP line keeps its upper case with the new value, left is added to [main], and
    // [setup] is appended as a new section.
    EXPECT_EQ(
        dir.Read("Tappolog.ini"),
        "; written by hand\n[mine]\nkeep=this\n[main]\nTOP=107\nleft=-192\n[setup]\nport=0\n");
    // Reads match names regardless of case.
    EXPECT_EQ(ini.ReadInteger("Main", "Left", 0), -192);
    // A key that is not there gives the default passed in.
    EXPECT_EQ(ini.ReadInteger("main", "width", 276), 276);
    EXPECT_EQ(ini.ReadString("mine", "keep", ""), "this");
}

TEST(SettingsFileTest, MissingFileGivesDefaultsAndIsNotCreatedByReading) {
    TempDir dir;
    settings::SettingsFile ini(dir.Path("Tappolog.ini"));
    EXPECT_EQ(ini.ReadInteger("setup", "port", 3), 3);
    // Reading alone must not create the settings file.
    EXPECT_FALSE(dir.Exists("Tappolog.ini"));
}

TEST(SettingsFileTest, RefusedWriteReturnsWhy) {
    TempDir dir;
    // A directory where the file should be refuses the write even for root.
    ASSERT_EQ(::mkdir(dir.Path("Tappolog.ini").c_str(), 0755), 0);
    settings::SettingsFile ini(dir.Path("Tappolog.ini"));
    EXPECT_EQ(ini.WriteInteger("main", "top", 1), std::errc::is_a_directory);
}

// With the directory at 0555 no new file can be made in it; the write is checked inside asAUser's
// scope, and write permission is given back at the end.
TEST(SettingsFileTest, ReadOnlyDirectoryRefusesNewFile) {
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path("").c_str(), 0555), 0);
    settings::SettingsFile ini(dir.Path("Tappolog.ini"));
    {
        const testing_support::FilePermissionsApply asAUser;
        EXPECT_EQ(ini.WriteInteger("main", "top", 1), std::errc::permission_denied);
    }
    ::chmod(dir.Path("").c_str(), 0755);
}

// Writing through a symbolic link must replace the content of the file it points to, keeping the
// link itself and the target's 0640 mode.
TEST(SettingsFileTest, ReplacingKeepsModeAndSymbolicLink) {
    TempDir dir;
    dir.Write("real.ini", "[main]\ntop=1\n");
    ASSERT_EQ(::chmod(dir.Path("real.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink(dir.Path("real.ini").c_str(), dir.Path("Tappolog.ini").c_str()), 0);

    EXPECT_FALSE(settings::SettingsFile(dir.Path("Tappolog.ini")).WriteInteger("main", "top", 2));

    struct stat info {};
    ASSERT_EQ(::lstat(dir.Path("Tappolog.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(dir.Path("real.ini").c_str(), &info), 0);
    // 07777 masks off the file-type bits of st_mode, leaving only the permission bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Read("real.ini"), "[main]\ntop=2\n");
    // Two entries: real.ini and the link.
    EXPECT_EQ(dir.Entries(), 2u) << "no temporary file is left behind";
}

} // namespace
