// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/ExecutablePath.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The folder is found once, then again with the working directory moved to the temporary
// directory; both answers must match, so the result cannot depend on where the process stands.
TEST(ExecutableDirectoryTest, IgnoresTheWorkingDirectory) {
    const std::filesystem::path before = std::filesystem::current_path();
    const std::string found = files::ExecutableDirectory();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    EXPECT_EQ(files::ExecutableDirectory(), found);
    std::filesystem::current_path(before);
    // The expected value is the folder of /proc/self/exe with its links resolved, plus a trailing
    // slash.
    EXPECT_EQ(found, std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/");
}

} // namespace
