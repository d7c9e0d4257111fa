// Recording: the port selected in the list recorded from, each key change
// logged as a line (the sidetone has followed it already), and the stop.
#include "ui/MainWindow.h"

#include "log/KeyingLog.h"
#include "ui/MessageBoxes.h"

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

} // namespace

void MainWindow::OpenPort() {
    const std::error_code error =
        recording_.Start(portList->currentIndex() + 1, monitorCheck->isChecked());
    UpdateStatus();
    if (error)
        services_.messageBoxes.Show(this, OpenErrorText(error));
}

void MainWindow::StopRecording() {
    recording_.Stop();
    UpdateStatus();
}

void MainWindow::LogKeyChange(bool down, std::uint32_t elapsedMs) {
    Lines().Add(keylog::FormatLogLine(static_cast<std::int32_t>(elapsedMs), down ? 1 : 0));
}

void MainWindow::MonitorToggled() {
    recording_.SetMonitor(monitorCheck->isChecked());
}

} // namespace ui
