// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "files/WholeFile.h"
#include "support/FilePermissionsApply.h"
#include "support/FileSizeCap.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

using testing_support::TempDir;

// No case yields content; the error stays clear where the path is simply absent, even through a
// missing folder or a plain file, and names the cause otherwise.
TEST(ReadWholeFileTest, TellsAFileThatIsNotThereFromOneThatCannotBeRead) {
    const struct {
        const char* name;
        const char* path;
        std::function<void(const TempDir&)> prepare;
        // An empty error_code is the "not there" answer; the other cases expect permission_denied
        // or is_a_directory.
        std::error_code expected; // clear: simply not there
    } cases[] = {
        {"missing", "log.txt", {}, {}},
        {"in a missing folder", "missing/log.txt", {}, {}},
        {"below a plain file",
         "plain/log.txt",
         [](const TempDir& dir) { dir.Write("plain", "x"); },
         {}},
        {"not readable", "log.txt",
         [](const TempDir& dir) {
             // The file is written first so that it exists; mode 0200 then leaves it writable but
             // not readable by its owner.
             dir.Write("log.txt", "0\t1\n");
             ::chmod(dir.Path("log.txt").c_str(), 0200);
         },
         std::make_error_code(std::errc::permission_denied)},
        {"a folder", "log.txt",
         [](const TempDir& dir) { ::mkdir(dir.Path("log.txt").c_str(), 0755); },
         std::make_error_code(std::errc::is_a_directory)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.prepare)
            c.prepare(dir);
        // Starting from io_error shows that ReadWholeFile clears the error for an absent file
        // rather than leaving it as it came in.
        std::error_code error = std::make_error_code(std::errc::io_error); // must be cleared
        std::optional<std::string> content;
        {
            // Its scope spans only the read, so the preparation above and the TempDir around it
            // lie outside it.
            const testing_support::FilePermissionsApply asAUser;
            content = files::ReadWholeFile(dir.Path(c.path), error);
        }
        EXPECT_FALSE(content);
        EXPECT_EQ(error, c.expected) << error.message();
    }
}

// 100000 bytes cycling through the values 0 to 250 hold NULs and CRs; reading them back equal
// shows that no byte is dropped or changed anywhere in a long file.
TEST(ReadWholeFileTest, ReadsMoreThanOneBufferWithEveryByte) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += static_cast<char>(i % 251); // NULs and CRs among them
    dir.Write("big", text);
    std::error_code error;
    EXPECT_EQ(files::ReadWholeFile(dir.Path("big"), error), text);
    EXPECT_FALSE(error);
}

// The first pass writes a file that did not exist; the second replaces a longer text, which must
// not leave any of its tail behind.
TEST(ReplaceWholeFileTest, ANewFileAndAnOldOneTakeTheWholeText) {
    TempDir dir;
    dir.Write("old.txt", "a longer text than the one that replaces it\n");
    for (const char* name : {"new.txt", "old.txt"}) {
        EXPECT_FALSE(files::ReplaceWholeFile(dir.Path(name), "0\t1\n")) << name;
        EXPECT_EQ(dir.Read(name), "0\t1\n") << name;
    }
    // Two entries, old.txt and new.txt, mean no other file is left beside them.
    EXPECT_EQ(dir.Entries(), 2u) << "no temporary file is left";
}

TEST(ReplaceWholeFileTest, AWriteThatFailsMidwayLeavesTheOldFileAsItWas) {
    TempDir dir;
    dir.Write("log.txt", "old");
    // One byte over FileSizeCap::kBytes, so the write is stopped partway.
    const std::string tooLong(testing_support::FileSizeCap::kBytes + 1, 'x');
    std::error_code error;
    {
        // The capped write must report file_too_large, leave "old" in log.txt, and leave log.txt
        // as the folder's only entry.
        const testing_support::FileSizeCap cap;
        error = files::ReplaceWholeFile(dir.Path("log.txt"), tooLong);
    }
    EXPECT_EQ(error, std::errc::file_too_large) << error.message();
    EXPECT_EQ(dir.Read("log.txt"), "old");
    EXPECT_EQ(dir.Entries(), 1u) << "the unfinished file is removed";
}

} // namespace
