// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Recording: the port selected in the list recorded from, each key change
// logged as a line (the sidetone has followed it already), and the stop.
#include "ui/MainWindow.h"

#include "key/KeyPort.h"
#include "log/KeyingLog.h"
#include "summary/KeyerJson.h"
#include "ui/MessageBoxes.h"
#include "ui/PracticeSession.h"

#include <QCheckBox>
#include <QComboBox>

namespace ui {

namespace {

// What the user reads when a port does not open.
std::string OpenErrorText(std::error_code error) {
    if (error == key::KeyPortError::AlreadyOpen)
        return "Already opened";
    return "Open error";
}

// How the library names a session's source: the key, and the keyer's mode
// when a keyer keys ("serial-paddle iambic-b").
std::string SourceName(const recording::KeySetup& setup) {
    std::string name(key::NameOf(setup.source));
    if (key::HasPaddles(setup.source))
        name += " " + std::string(keyer::NameOf(setup.keyer.mode));
    return name;
}

} // namespace

std::string OpenFailureDetails(const std::string& device, std::error_code reason,
                               const std::string& settingsFile) {
    if (device.empty())
        return "No port is selected.";
    const std::string tried = "Tried " + device + ": ";
    if (reason == std::errc::no_such_file_or_directory || reason == std::errc::no_such_device ||
        reason == std::errc::no_such_device_or_address)
        return tried +
               "there is no such device. Is the adapter plugged in? A port is mapped to "
               "its device in the [ports] section of " +
               settingsFile + ", for example COM1=/dev/ttyACM0.";
    if (reason == std::errc::permission_denied || reason == std::errc::operation_not_permitted)
        return tried + "no permission to open it. Serial devices belong to the dialout group: "
                       "run \"sudo adduser $USER dialout\", then log out and in again.";
    if (reason == std::errc::device_or_resource_busy ||
        reason == std::errc::resource_unavailable_try_again)
        return tried + "another program is using it. Close that program and open again.";
    if (reason == std::errc::inappropriate_io_control_operation)
        return tried + "it is not a serial port.";
    return tried + (reason ? reason.message() : std::string("it could not be opened")) + ".";
}

void MainWindow::OpenPort() {
    const recording::KeySetup& setup = KeySetup();
    const bool serial = key::OnSerialPort(setup.source);
    const int port = portList->currentIndex() + 1;
    const std::string device = serial ? services_.serialPorts.DevicePath(port) : std::string();
    // The session begins before the first change can be recorded; one that
    // records nothing is not kept.
    StopRecording();
    if (journal_) {
        sessions::SessionStart start;
        const std::optional<practice::Drill>& drill = practice_->Drill();
        start.kind = drill ? sessions::SessionKind::Practice : sessions::SessionKind::Recording;
        start.source = SourceName(setup);
        if (serial)
            start.port =
                portList->currentText().toStdString() + (device.empty() ? "" : " " + device);
        if (setup.KeyerKeys())
            start.keyerJson = summary::KeyerJson(setup.keyer);
        if (drill)
            start.drill = sessions::DrillTaken{std::string(practice::NameOf(drill->recipe.kind)),
                                               drill->recipe.seed, drill->text};
        journal_->Begin(std::move(start));
    }
    const std::error_code error = recording_.Start(setup, port, monitorCheck->isChecked());
    const std::string soundInput =
        "the sound input" + (setup.soundDevice.empty() ? "" : " " + setup.soundDevice);
    recordingDevice_ = error                                        ? std::string()
                       : serial                                     ? device
                       : setup.source == key::KeySource::SoundInput ? soundInput
                                                                    : std::string("the keyboard");
    ListenToKeyboard(!error && setup.source == key::KeySource::Keyboard);
    if (!error && setup.KeyerKeys())
        paddleKeying_ = analysisview::PaddleKeying{setup.keyer, {}, Lines().Count()};
    else if (!error)
        paddleKeying_.reset();
    if (error && journal_)
        journal_->End();
    UpdateStatus();
    if (!error) {
        practice_->RecordingStarted();
        // A recording the library cannot keep yet: said again as it starts.
        if (journal_ && journal_->Failing() && !failureNotice_.empty())
            ShowNotice(failureNotice_);
        return;
    }
    if (setup.source == key::KeySource::SoundInput)
        services_.messageBoxes.ShowWithDetails(
            this, OpenErrorText(error),
            "Tried " + soundInput + ": " + error.message() +
                ". Is there a sound input? Key > Sound Input Device… chooses one.");
    else if (error == key::KeyPortError::OpenFailed)
        services_.messageBoxes.ShowWithDetails(
            this, OpenErrorText(error),
            OpenFailureDetails(device, recording_.OpenFailure(), settings_.Path()));
    else
        services_.messageBoxes.Show(this, OpenErrorText(error));
}

void MainWindow::StopRecording() {
    // The keyboard first lets go of a key held, into the recording.
    ListenToKeyboard(false);
    const bool recorded = recording_.Running();
    recording_.Stop();
    if (recorded && journal_)
        journal_->End();
    UpdateStatus();
}

void MainWindow::LogKeyChange(bool down, std::uint32_t elapsedMs) {
    Lines().Add(keylog::FormatLogLine(static_cast<std::int32_t>(elapsedMs), down ? 1 : 0));
}

void MainWindow::MonitorToggled() {
    recording_.SetMonitor(monitorCheck->isChecked());
}

} // namespace ui
