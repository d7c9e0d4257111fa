// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The process entry: a command-line tool when the arguments name one;
// otherwise the machine's services, the main window, the event loop, and the
// orderly shutdown that saves the settings before the window is destroyed.
#include "audio/AudioOutput.h"
#include "audio/ToneScheduler.h"
#include "cli/CommandLine.h"
#include "files/UserDirectories.h"
#include "key/PosixSerialPorts.h"
#include "sessions/Library.h"
#include "settings/Settings.h"
#include "settings/SettingsLocation.h"
#include "timing/SystemTimers.h"
#include "tone/ToneSynthesis.h"
#include "ui/Application.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Whether a Qt platform (a name with its options after a colon) draws
// through a display server, and so cannot start without one.
bool DrawsOnADisplayServer(std::string_view platform) {
    const std::string_view name = platform.substr(0, platform.find(':'));
    return name.empty() || name == "xcb" || name.starts_with("wayland");
}

// Whether the window is bound to fail for want of a display. Qt would abort
// with a page about its platform plugins; one line says what is missing. The
// platform is chosen as Qt chooses it: -platform, else QT_QPA_PLATFORM (a
// list tried in turn), else Qt's own default, X11 or Wayland on Linux.
bool NoDisplayForTheWindow(int argc, char** argv) {
    std::string platforms;
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"))
        platforms = chosen;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        if (argument == "-display")
            return false; // an X display named on the command line
        if (argument == "-platform" && i + 1 < argc)
            platforms = argv[++i];
    }
    for (std::string_view rest = platforms;;) {
        const std::size_t end = rest.find(';');
        if (!DrawsOnADisplayServer(rest.substr(0, end)))
            return false;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"}) {
        const char* value = std::getenv(display);
        if (value != nullptr && *value != '\0')
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The command-line tools run before, and without, any Qt object.
    if (cli::WantsCommandLine(argc, argv))
        return cli::Run(argc, argv);
    if (NoDisplayForTheWindow(argc, argv)) {
        std::cerr << "tappolog: no display: the window needs an X11 or Wayland display (the "
                     "command-line tools do not; see tappolog --help)\n";
        return 2;
    }

    ui::Application application(argc, argv);
    timing::SystemTimers timers;
    const std::string directory = settings::SettingsDirectory();
    // The serial ports as the settings' [ports] section maps them.
    key::PosixSerialPorts serialPorts(
        [stored = settings::Settings(directory)](int port) { return stored.PortDevice(port); });
    audio::ToneScheduler tones(tone::Shape(), timers);
    const std::unique_ptr<audio::AudioOutput> output = audio::OpenDefaultOutput(tones);
    ui::QtMessageBoxes messageBoxes;
    ui::QtFileDialogs fileDialogs;
    // Every recording is kept in the session library, in the data folder.
    const std::string library = files::DataDirectory() + sessions::kLibraryFileName;
    const ui::Services services{timers,      serialPorts, tones,  messageBoxes,
                                fileDialogs, directory,   library};
    std::unique_ptr<ui::MainWindow> window;
    try {
        window = std::make_unique<ui::MainWindow>(nullptr, services);
        window->show();
        application.exec();
    } catch (const std::exception& error) {
        ui::Application::ShowError(error.what());
    }
    if (window) {
        // Hiding writes the settings; only then is the window torn down.
        if (window->isVisible())
            window->hide();
        window.reset();
    }
    // Tones still sounding end with the output.
    output->Stop();
    tones.Shutdown();
    return 0;
}
