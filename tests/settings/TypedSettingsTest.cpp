// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using settings::Settings;
using testing_support::TempDir;

// Fills every part of the settings. The seed 4000000000 lies beyond the 32-bit signed range.
settings::SettingsToSave Everything() {
    settings::SettingsToSave values;
    values.window = {107, 192, 276, 332};
    values.setup = {3, true};
    values.folder = "/home/op/logs";
    values.soundRate = 44100;
    values.practice =
        settings::PracticeSection{"koch", 7, "letters", "QK", "", 50, 150, 18, 4000000000};
    values.key = settings::KeySection{"serial-paddle", "iambic-a", 25, 55, 32, "pulse"};
    return values;
}

TEST(TypedSettingsTest, SaveWritesEveryKeyInOrderAndReadsItBack) {
    TempDir dir;
    // Built from a directory; the settings file is Tappolog.ini inside it.
    Settings stored(dir.Path(""));
    EXPECT_EQ(stored.Path(), dir.Path("Tappolog.ini"));
    ASSERT_FALSE(stored.Save(Everything()));
    // Sections and keys come in a fixed order, true is written as 1, and an empty text is still
    // written, as "text=".
    EXPECT_EQ(dir.Read("Tappolog.ini"),
              "[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"
              "[setup]\nport=3\nrealmon=1\n"
              "[log]\nfolder=/home/op/logs\nsoundrate=44100\n"
              "[practice]\nkind=koch\nlesson=7\nset=letters\nweak=QK\ntext=\nlength=50\n"
              "minutes100=150\nwpm=18\nseed=4000000000\n"
              "[key]\nsource=serial-paddle\nmode=iambic-a\nwpm=25\nweight=55\nratio10=32\n"
              "device=pulse\n");

    // The argument to each reader is the defaults used for keys that are missing or malformed.
    const settings::WindowSection window = stored.Window({});
    EXPECT_EQ(window.top, 107);
    EXPECT_EQ(window.height, 332);
    EXPECT_EQ(stored.Setup({}).port, 3);
    EXPECT_TRUE(stored.Setup({}).monitor);
    EXPECT_EQ(stored.Log({}).folder, "/home/op/logs");
    EXPECT_EQ(stored.Log({}).soundRate, 44100);
    const settings::PracticeSection practice = stored.Practice({});
    EXPECT_EQ(practice.kind, "koch");
    EXPECT_EQ(practice.set, "letters");
    EXPECT_EQ(practice.minutes100, 150);
    EXPECT_EQ(practice.seed, 0u) << "a seed beyond 32 bits reads as none";
    const settings::KeySection key = stored.Key({});
    EXPECT_EQ(key.mode, "iambic-a");
    EXPECT_EQ(key.ratio10, 32);
    EXPECT_EQ(key.device, "pulse");
}

TEST(TypedSettingsTest, MissingOrMalformedKeysKeepTheirDefaults) {
    TempDir dir;
    // Holds a word where a number belongs, a $ hexadecimal value, a nonzero flag, a negative seed
    // and a lesson beyond 32 bits.
    dir.Write("Tappolog.ini", "[main]\ntop=abc\nleft=$10\n[setup]\nrealmon=7\n"
                              "[practice]\nkind=text\nseed=-5\nlesson=99999999999\n");
    const Settings stored(dir.Path(""));
    const settings::WindowSection window = stored.Window({1, 2, 3, 4});
    EXPECT_EQ(window.top, 1) << "not a number";
    // $10 is read as hexadecimal, giving 16.
    EXPECT_EQ(window.left, 16) << "hexadecimal";
    EXPECT_EQ(window.width, 3);
    EXPECT_EQ(window.height, 4);
    EXPECT_TRUE(stored.Setup({0, false}).monitor) << "any number but 0 is on";
    EXPECT_EQ(stored.Setup({5, false}).port, 5);
    const settings::PracticeSection practice = stored.Practice({});
    EXPECT_EQ(practice.kind, "text");
    EXPECT_EQ(practice.seed, 0u) << "a negative seed is 0";
    // The lesson from the file is too large, and the defaults passed are {}, so the section's own
    // default lesson of 1 and set of "both" show.
    EXPECT_EQ(practice.lesson, 1) << "out of range: the section's default";
    EXPECT_EQ(practice.set, "both");
    // A missing [key] section leaves source empty.
    EXPECT_EQ(stored.Key({}).source, "");
    EXPECT_EQ(stored.Log({"", 48000}).soundRate, 48000);
}

// Only window and sound rate are assigned. [setup] is still written with its default values, while
// the existing folder is left alone and no practice or key section appears.
TEST(TypedSettingsTest, SaveWritesOnlyThePartsGivenAndKeepsOtherLines) {
    TempDir dir;
    dir.Write("Tappolog.ini", "; mine\n[ports]\nCOM1=/dev/ttyACM0\n[log]\nfolder=/old\n");
    Settings stored(dir.Path(""));
    settings::SettingsToSave values;
    values.window = {1, 2, 3, 4};
    values.soundRate = 8000;
    ASSERT_FALSE(stored.Save(values));
    // The sound rate joins the existing [log] section, and the new sections go at the end.
    EXPECT_EQ(dir.Read("Tappolog.ini"),
              "; mine\n[ports]\nCOM1=/dev/ttyACM0\n[log]\nfolder=/old\nsoundrate=8000\n"
              "[main]\ntop=1\nleft=2\nwidth=3\nheight=4\n[setup]\nport=0\nrealmon=0\n");
}

TEST(TypedSettingsTest, TheFirstRefusedWriteEndsTheSave) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.Path("Tappolog.ini").c_str(), 0755), 0);
    Settings stored(dir.Path(""));
    // Save gives back the error of the first write it could not make.
    EXPECT_EQ(stored.Save(Everything()), std::errc::is_a_directory);
}

// A comN key in [ports], read regardless of case, names port N's device. Without one, port N is
// /dev/ttyUSB(N-1), so port 1 is /dev/ttyUSB0.
TEST(TypedSettingsTest, PortsMapToTheirDevicesOrTheNthUsbAdapter) {
    TempDir dir;
    dir.Write("Tappolog.ini", "[ports]\ncom2=/dev/ttyACM0\n");
    const Settings stored(dir.Path(""));
    EXPECT_EQ(stored.PortDevice(2), "/dev/ttyACM0");
    EXPECT_EQ(stored.PortDevice(1), "/dev/ttyUSB0");
    // Read at every call: an edit by hand counts at once.
    dir.Write("Tappolog.ini", "[ports]\nCOM1=/dev/ttyS9\n");
    EXPECT_EQ(stored.PortDevice(1), "/dev/ttyS9");
}

} // namespace
