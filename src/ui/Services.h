// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/ToneScheduler.h"
#include "key/SerialLine.h"
#include "timing/Timers.h"

#include <string>

namespace ui {

class FileDialogs;
class MessageBoxes;

// What the main window takes from the machine, chosen once at start-up: the
// real implementations in the program, doubles in tests.
struct Services {
    timing::Timers& timers; // also the clock every time is read from
    key::SerialPorts& serialPorts;
    audio::ToneScheduler& tones;
    MessageBoxes& messageBoxes;
    FileDialogs& fileDialogs;
    // Where the settings file lives; ends with "/".
    std::string settingsDirectory;
    // The session library's file; empty: recordings are not kept.
    std::string libraryPath = {};
};

} // namespace ui
