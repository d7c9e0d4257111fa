// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The process entry: a command-line tool when the arguments name one;
// otherwise the machine's services, the main window, the event loop, and the
// orderly shutdown that saves the settings before the window is destroyed.
#include "audio/AudioOutput.h"
#include "audio/ToneScheduler.h"
#include "cli/CommandLine.h"
#include "key/PosixSerialPorts.h"
#include "settings/SettingsLocation.h"
#include "timing/SystemTimers.h"
#include "tone/ToneSynthesis.h"
#include "ui/Application.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <memory>

int main(int argc, char** argv) {
    // The command-line tools run before, and without, any Qt object.
    if (cli::WantsCommandLine(argc, argv))
        return cli::Run(argc, argv);

    ui::Application application(argc, argv);
    timing::SystemTimers timers;
    const std::string directory = settings::SettingsDirectory();
    key::PosixSerialPorts serialPorts(directory + "Tappolog.ini");
    audio::ToneScheduler tones(tone::Shape(), timers);
    const std::unique_ptr<audio::AudioOutput> output = audio::OpenDefaultOutput(tones);
    ui::QtMessageBoxes messageBoxes;
    ui::QtFileDialogs fileDialogs;
    const ui::Services services{timers, serialPorts, tones, messageBoxes, fileDialogs, directory};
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
