#pragma once

#include "Mixer.h"
#include "MultimediaTimers.h"
#include "SerialPort.h"

#include <string>

namespace platform {

class MessageBoxes;

// What the main window takes from the machine, chosen once at start-up: the
// real implementations in the program, doubles in tests.
struct Services {
    MultimediaTimers& Timers;
    SerialPorts& Serial;
    Mixer& Audio; // the tone scheduler
    MessageBoxes& Messages;
    // Where the settings file lives; ends with "/".
    std::string ExecutableDirectory;
};

} // namespace platform
