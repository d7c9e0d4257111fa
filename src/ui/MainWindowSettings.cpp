// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The settings file: read once while the window is made, written once when
// it is hidden at shutdown.
#include "ui/MainWindow.h"

#include "ui/Application.h"
#include "ui/SoundRateMenu.h"

#include <QCheckBox>
#include <QComboBox>

namespace ui {

namespace {
const char* const kSettingsFileName = "Tappolog.ini";
}

std::string MainWindow::SettingsFilePath() const {
    return services_.settingsDirectory + kSettingsFileName;
}

void MainWindow::LoadSettings() {
    settingsFile_ = std::make_unique<settings::SettingsFile>(SettingsFilePath());
    // Each value is applied as soon as it is read, so a failure part-way
    // leaves the rest at their layout values.
    SetTop(settingsFile_->ReadInteger("main", "top", Top()));
    SetLeft(settingsFile_->ReadInteger("main", "left", Left()));
    SetWidth(settingsFile_->ReadInteger("main", "width", Width()));
    SetHeight(settingsFile_->ReadInteger("main", "height", Height()));
    // An index outside the list selects nothing.
    const int port = settingsFile_->ReadInteger("setup", "port", 0);
    portList->setCurrentIndex(port >= 0 && port < portList->count() ? port : -1);
    const int realmon =
        settingsFile_->ReadInteger("setup", "realmon", monitorCheck->isChecked() ? 1 : 0);
    monitorCheck->setChecked(realmon != 0);
    lastFolder_ = settingsFile_->ReadString("log", "folder", "");
    soundRateMenu_->Show(settingsFile_->ReadInteger("log", "soundrate", soundRateMenu_->Rate()));
    LoadPracticeSettings();
    LoadKeySettings();
    ShowPortDevices();
    UpdateStatus();
}

void MainWindow::SaveSettings() {
    if (!settingsFile_)
        return; // reading them failed before the file was named
    const std::pair<const char*, const char*> keys[] = {
        {"main", "top"},    {"main", "left"},  {"main", "width"},
        {"main", "height"}, {"setup", "port"}, {"setup", "realmon"},
    };
    const std::int32_t values[] = {
        Top(),
        Left(),
        Width(),
        Height(),
        portList->currentIndex(),
        monitorCheck->isChecked() ? 1 : 0,
    };
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        // The first refused write ends the save; its error names the file.
        if (const std::error_code error =
                settingsFile_->WriteInteger(keys[i].first, keys[i].second, values[i])) {
            Application::ShowError("Unable to write to " + settingsFile_->Path() + " (" +
                                   error.message() + ")");
            return;
        }
    }
    // Sections of their own, written only once a file dialog was used or
    // a drill chosen: the file of someone who never does stays as it was.
    if (lastFolderChanged_) {
        if (const std::error_code error =
                settingsFile_->WriteString("log", "folder", lastFolder_)) {
            Application::ShowError("Unable to write to " + settingsFile_->Path() + " (" +
                                   error.message() + ")");
            return;
        }
    }
    if (soundRateMenu_->Changed()) {
        if (const std::error_code error =
                settingsFile_->WriteInteger("log", "soundrate", soundRateMenu_->Rate())) {
            Application::ShowError("Unable to write to " + settingsFile_->Path() + " (" +
                                   error.message() + ")");
            return;
        }
    }
    SavePracticeSettings();
    SaveKeySettings();
}

} // namespace ui
