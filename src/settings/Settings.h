// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "settings/SettingsFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace settings {

// The program's settings as typed sections, each the keys of one INI section
// with their defaults. A section is read whole; a key the file lacks, or
// holds in a form that does not parse, keeps the value it had in the
// section given as defaults. What a section means to its users (a drill's
// kind, a keyer's mode) is theirs: the sections hold the values as stored.

// [main]: where the window stands on the screen.
struct WindowSection {
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// [setup]: the serial port chosen (an index into the list; one outside it
// selects nothing) and whether the sidetone follows the key.
struct SetupSection {
    std::int32_t port = 0;
    bool monitor = false; // "realmon", 1 or 0
};

// [log]: the folder the file dialogs open in, and the rate Export Sound writes at.
struct LogSection {
    std::string folder;
    std::int32_t soundRate = 0;
};

// [practice]: the last drill chosen. No kind: none was.
struct PracticeSection {
    std::string kind;
    std::int32_t lesson = 1;
    std::string set = "both";
    std::string weak;
    std::string text;
    std::int32_t length = 0;
    std::int32_t minutes100 = 0; // minutes in hundredths; 0: the length is in characters
    std::int32_t wpm = 0;
    std::uint64_t seed = 0; // read as a non-negative 32-bit integer
};

// [key]: what a recording hears and how a keyer keys. Names that are not
// known stay empty (the users take their own defaults).
struct KeySection {
    std::string source;
    std::string mode;
    std::int32_t wpm = 0;
    std::int32_t weight = 0;
    std::int32_t ratio10 = 0; // the dah/dit ratio in tenths
    std::string device;
};

// What a save writes, in this order: the window and setup always, the rest
// only where given (a person who never uses them keeps a file without them).
struct SettingsToSave {
    WindowSection window;
    SetupSection setup;
    std::optional<std::string> folder;
    std::optional<std::int32_t> soundRate;
    std::optional<PracticeSection> practice;
    std::optional<KeySection> key;
};

// The settings file in a folder. Like SettingsFile, it caches nothing: every
// read goes to the file, so an edit by hand takes effect at the next read.
class Settings {
public:
    // The settings file's name in its folder.
    static constexpr const char* kFileName = "Tappolog.ini";

    // directory ends with "/" (see SettingsDirectory).
    explicit Settings(const std::string& directory) : file_(directory + kFileName) {}

    const std::string& Path() const { return file_.Path(); }

    WindowSection Window(WindowSection defaults) const;
    SetupSection Setup(SetupSection defaults) const;
    LogSection Log(LogSection defaults) const;
    PracticeSection Practice(PracticeSection defaults) const;
    KeySection Key(KeySection defaults) const;

    // [ports] COMn: the device serial port n (from 1) opens, by default
    // /dev/ttyUSB(n-1), the name of the n-th USB adapter.
    std::string PortDevice(int portNumber) const;

    // Writes the keys in order; the first refused write ends the save, the
    // keys before it written, and its reason is returned.
    [[nodiscard]] std::error_code Save(const SettingsToSave& values);

private:
    SettingsFile file_;
};

} // namespace settings
