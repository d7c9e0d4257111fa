// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The settings file: read once while the window is made, written once when
// it is hidden at shutdown.
#include "ui/MainWindow.h"

#include "ui/Application.h"
#include "ui/KeyMenu.h"
#include "ui/LogDocument.h"
#include "ui/PracticeSession.h"
#include "ui/SoundRateMenu.h"

#include <QCheckBox>
#include <QComboBox>

namespace ui {

void MainWindow::LoadSettings() {
    // What the file lacks stays as the layout made it.
    const settings::WindowSection place = settings_.Window({Top(), Left(), Width(), Height()});
    SetTop(place.top);
    SetLeft(place.left);
    SetWidth(place.width);
    SetHeight(place.height);
    const settings::SetupSection setup = settings_.Setup({0, monitorCheck->isChecked()});
    // An index outside the list selects nothing.
    portList->setCurrentIndex(setup.port >= 0 && setup.port < portList->count() ? setup.port : -1);
    monitorCheck->setChecked(setup.monitor);
    const settings::LogSection log = settings_.Log({"", soundRateMenu_->Rate()});
    document_->ShowFolder(log.folder);
    soundRateMenu_->Show(log.soundRate);
    practice_->Restore(settings_.Practice(PracticeSession::StoredDefaults()));
    keyMenu_->Restore(settings_.Key(KeyMenu::StoredDefaults()));
    ShowPortDevices();
    UpdateStatus();
}

void MainWindow::SaveSettings() {
    settings::SettingsToSave values;
    values.window = {Top(), Left(), Width(), Height()};
    values.setup = {portList->currentIndex(), monitorCheck->isChecked()};
    // The rest only once a file dialog was used, a rate or a drill chosen or
    // the Key menu used: the file of someone who never does stays as it was.
    values.folder = document_->FolderToSave();
    if (soundRateMenu_->Changed())
        values.soundRate = soundRateMenu_->Rate();
    values.practice = practice_->ToSave();
    values.key = keyMenu_->ToSave();
    if (const std::error_code error = settings_.Save(values))
        Application::ShowError("Unable to write to " + settings_.Path() + " (" + error.message() +
                               ")");
}

} // namespace ui
