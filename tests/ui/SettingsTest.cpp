// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "support/FilePermissionsApply.h"
#include "ui/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One start-up case: fileBefore nullptr means no settings file exists, and fileAfter is the exact
// text expected after Exit.
struct SettingsCase {
    const char* name;
    const char* fileBefore; // nullptr: no file
    QRect bounds;           // left, top, width, height after start-up
    int port;
    bool realmon;
    const char* fileAfter;
};

// What Exit writes when nothing was stored: the layout bounds under [main], then port 0 and the
// monitor ticked under [setup].
const char* const kFirstRunFile =
    "[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n[setup]\nport=0\nrealmon=1\n";
// Built as left, top, width, height, so it matches left=192, top=107, width=276, height=332 in the
// file above.
const QRect kLayoutBounds(192, 107, 276, 332);

class SettingsTest : public MainWindowFixture,
                     public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsTest, ReadAtStartAndWrittenAtExit) {
    const SettingsCase& c = GetParam();
    if (c.fileBefore)
        Dir.Write("Tappolog.ini", c.fileBefore);

    ui::MainWindow& window = CreateWindow();
    EXPECT_EQ(QRect(window.Left(), window.Top(), window.Width(), window.Height()), c.bounds);
    EXPECT_EQ(window.portList->currentIndex(), c.port);
    EXPECT_EQ(window.monitorCheck->isChecked(), c.realmon);
    EXPECT_EQ(window.statusLabel->text(), "Not opened");

    window.exitAction->trigger();
    // The whole file is compared byte for byte, so the order of sections, keys, comments and blank
    // lines all count.
    EXPECT_EQ(Dir.Read("Tappolog.ini"), c.fileAfter);
}

// Keys already present are rewritten in place, as port=9 becomes port=-1; missing keys go after
// the last line of the first section of that name, before any blank line; missing sections go at
// the end. Indexes above 8 or below 0 select nothing; a nonzero realmon ticks the monitor and is
// written as 1; letters give the layout value; names match in any case, and 0x200 is read as 512.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTest,
    ::testing::Values(
        SettingsCase{"NoFile", nullptr, kLayoutBounds, 0, true, kFirstRunFile},
        SettingsCase{
            "StoredGeometry", "[main]\ntop=50\nleft=20\nwidth=300\nheight=400\n",
            QRect(20, 50, 300, 400), 0, true,
            "[main]\ntop=50\nleft=20\nwidth=300\nheight=400\n[setup]\nport=0\nrealmon=1\n"},
        SettingsCase{
            "Port8SelectsCom9", "[setup]\nport=8\n", kLayoutBounds, 8, true,
            "[setup]\nport=8\nrealmon=1\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"},
        SettingsCase{
            "Port9SelectsNothing", "[setup]\nport=9\n", kLayoutBounds, -1, true,
            "[setup]\nport=-1\nrealmon=1\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"},
        SettingsCase{
            "PortMinus5SelectsNothing", "[setup]\nport=-5\n", kLayoutBounds, -1, true,
            "[setup]\nport=-1\nrealmon=1\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"},
        SettingsCase{
            "PortMinus1SelectsNothing", "[setup]\nport=-1\n", kLayoutBounds, -1, true,
            "[setup]\nport=-1\nrealmon=1\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"},
        SettingsCase{
            "Realmon2TicksAndIsWrittenAs1", "[setup]\nrealmon=2\n", kLayoutBounds, 0, true,
            "[setup]\nrealmon=1\nport=0\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"},
        SettingsCase{
            "Realmon0Unticks", "[setup]\nrealmon=0\n", kLayoutBounds, 0, false,
            "[setup]\nrealmon=0\nport=0\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"},
        SettingsCase{
            "FirstOfDuplicateSectionsAndKeysWins",
            "[main]\ntop=50\ntop=60\n[setup]\nport=3\n[main]\nleft=20\n[setup]\nport=5\n",
            QRect(192, 50, 276, 332), 3, true,
            "[main]\ntop=50\ntop=60\nleft=192\nwidth=276\nheight=332\n[setup]\nport=3\nrealmon=1\n"
            "[main]\nleft=20\n[setup]\nport=5\n"},
        SettingsCase{"LettersGiveTheLayoutValue", "[main]\ntop=abc\n", kLayoutBounds, 0, true,
                     kFirstRunFile},
        SettingsCase{
            "HexWidth", "[MAIN]\nWidth=0x200\n", QRect(192, 107, 512, 332), 0, true,
            "[MAIN]\nWidth=512\ntop=107\nleft=192\nheight=332\n[setup]\nport=0\nrealmon=1\n"},
        SettingsCase{
            "UnknownKeysAndSectionsKept",
            "; my settings\n[main]\ncolour=blue\n\n[ports]\nCOM1=/dev/ttyACM0\n", kLayoutBounds, 0,
            true,
            "; my settings\n[main]\ncolour=blue\ntop=107\nleft=192\nwidth=276\nheight=332\n"
            "\n[ports]\nCOM1=/dev/ttyACM0\n[setup]\nport=0\nrealmon=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

using SettingsLifecycleTest = MainWindowFixture;

// A settings file the program may not read or replace: the window starts
// from its layout, and at exit one error box names the file while the
// shutdown goes on. Whatever the file held is left as it was.
struct RefusalCase {
    const char* name;
    // Sets up the directory before the window starts; it runs with the fixture's usual
    // permissions.
    void (*prepare)(const testing_support::TempDir& dir);
    // When this is the empty string, a directory stands at the file's path, so no contents are
    // compared.
    const char* fileAfter; // nullptr: no file; "" for the directory in its place
};

class RefusedSettingsTest : public MainWindowFixture,
                            public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedSettingsTest, StartsFromTheLayoutAndShowsOneErrorAtExit) {
    const RefusalCase& c = GetParam();
    c.prepare(Dir);
    {
        // FilePermissionsApply stays in scope across both window creation and destruction, so both
        // the read at start and the write at exit meet the refusal.
        const testing_support::FilePermissionsApply asAUser;
        ui::MainWindow& window = CreateWindow();
        EXPECT_EQ(QRect(window.Left(), window.Top(), window.Width(), window.Height()),
                  kLayoutBounds);
        EXPECT_EQ(window.statusLabel->text(), "Not opened");
        DestroyWindow();
    }
    // One error box only, and it names the file's full path.
    ASSERT_EQ(ErrorBoxes.size(), 1u);
    EXPECT_NE(ErrorBoxes[0].find(Dir.Path("Tappolog.ini")), std::string::npos) << ErrorBoxes[0];
    ::chmod(Dir.Path("").c_str(), 0755);
    ::chmod(Dir.Path("Tappolog.ini").c_str(), 0644);
    if (c.fileAfter == nullptr) {
        EXPECT_FALSE(Dir.Exists("Tappolog.ini"));
    } else if (*c.fileAfter != '\0') {
        EXPECT_EQ(Dir.Read("Tappolog.ini"), c.fileAfter);
    }
    // The file, or the directory in its place, is the only entry allowed to remain.
    EXPECT_LE(Dir.Entries(), 1u) << "no temporary file is left behind";
}

const char* const kStoredGeometry = "[main]\ntop=5\nleft=6\nwidth=300\nheight=400\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSettingsTest,
    ::testing::Values(RefusalCase{"DirectoryInItsPlace",
                                  [](const testing_support::TempDir& dir) {
                                      // A directory at the settings path can be neither read nor
                                      // replaced as a file.
                                      std::filesystem::create_directory(dir.Path("Tappolog.ini"));
                                  },
                                  ""},
                      RefusalCase{"NoReadPermission",
                                  [](const testing_support::TempDir& dir) {
                                      // Mode 0 makes the stored geometry unreadable, so the layout
                                      // bounds are expected instead of 5, 6, 300, 400.
                                      dir.Write("Tappolog.ini", kStoredGeometry);
                                      ::chmod(dir.Path("Tappolog.ini").c_str(), 0);
                                  },
                                  kStoredGeometry},
                      RefusalCase{"ReadOnlyDirectoryWithoutFile",
                                  [](const testing_support::TempDir& dir) {
                                      ::chmod(dir.Path("").c_str(), 0555);
                                  },
                                  nullptr},
                      RefusalCase{"ReadOnlyDirectoryAndFile",
                                  [](const testing_support::TempDir& dir) {
                                      // Both the file and its directory are read-only, so neither
                                      // an in-place write nor a replacement can succeed.
                                      dir.Write("Tappolog.ini", "[setup]\nport=4\n");
                                      ::chmod(dir.Path("Tappolog.ini").c_str(), 0444);
                                      ::chmod(dir.Path("").c_str(), 0555);
                                  },
                                  "[setup]\nport=4\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Junk of every byte value, and a file far larger than any settings file:
// the window reads what it can, and at exit the file keeps every byte it had,
// with the settings added so that the next start reads them back.
TEST_F(SettingsLifecycleTest, BinaryJunkIsKeptAndTheSettingsAreAddedAfterIt) {
    // A fixed seed makes the 64 KiB of junk, NUL bytes included, the same on every run.
    std::mt19937 random(7);
    std::string junk(64 * 1024, '\0');
    for (char& byte : junk)
        byte = static_cast<char>(random() & 0xFF);
    junk.push_back('\r'); // a lone CR at the very end: the hardest last line
    Dir.Write("Tappolog.ini", junk);

    ui::MainWindow& window = CreateWindow();
    window.portList->setCurrentIndex(2);
    DestroyWindow();
    const std::string after = Dir.Read("Tappolog.ini");
    // The junk survives as an exact prefix of the written file; the settings come after it.
    EXPECT_EQ(after.substr(0, junk.size()), junk);

    ui::MainWindow& again = CreateWindow();
    // The port written after the junk is read back at the next start, and the bounds are the
    // layout's.
    EXPECT_EQ(again.portList->currentIndex(), 2);
    EXPECT_EQ(QRect(again.Left(), again.Top(), again.Width(), again.Height()), kLayoutBounds);
}

TEST_F(SettingsLifecycleTest, HugeFileIsReadAndWrittenBackWhole) {
    std::string huge = "[notes]\n";
    // Appends lines of about 110 bytes until the notes reach 32 MiB; notes then marks where
    // [setup] begins.
    for (int i = 0; huge.size() < 32u * 1024 * 1024; ++i)
        huge += "note" + std::to_string(i) + "=" + std::string(100, 'x') + "\n";
    const std::size_t notes = huge.size();
    huge += "[setup]\nport=7\n";
    Dir.Write("Tappolog.ini", huge);

    ui::MainWindow& window = CreateWindow();
    EXPECT_EQ(window.portList->currentIndex(), 7);
    window.portList->setCurrentIndex(1);
    DestroyWindow();
    const std::string after = Dir.Read("Tappolog.ini");
    EXPECT_EQ(after.compare(0, notes, huge, 0, notes), 0);
    // After the unchanged notes, port=7 is rewritten in place as 1, realmon is appended to
    // [setup], and [main] is added at the end.
    EXPECT_EQ(after.substr(notes),
              "[setup]\nport=1\nrealmon=1\n[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n");
}

TEST_F(SettingsLifecycleTest, MinimisingAndRestoringWritesNothing) {
    ui::MainWindow& window = CreateWindow();
    window.showMinimized();
    QCoreApplication::processEvents();
    window.showNormal();
    QCoreApplication::processEvents();
    // Minimising and restoring leave no settings file behind.
    EXPECT_FALSE(Dir.Exists("Tappolog.ini"));
}

TEST_F(SettingsLifecycleTest, MaximisedWindowWritesItsMaximisedBounds) {
    ui::MainWindow& window = CreateWindow();
    window.showMaximized();
    QCoreApplication::processEvents();
    const QRect bounds(window.Left(), window.Top(), window.Width(), window.Height());
    ASSERT_NE(bounds, kLayoutBounds);
    DestroyWindow();

    CreateWindow();
    // The maximised bounds come back as the ordinary bounds of a window that is not maximised.
    EXPECT_EQ(QRect(Window->Left(), Window->Top(), Window->Width(), Window->Height()), bounds);
    EXPECT_FALSE(Window->isMaximized());
}

} // namespace
