// Recording: the port selected in the list opened with its key watcher, each
// key change logged (and sounded when the monitor is ticked), and the stop.
#include "Main.h"

#include "KeyingLog.h"
#include "platform/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>

bool TMainForm::OpenPort() {
    const bool replacing = FRecording;
    if (FCommTh)
        FCommTh->Terminate();
    FPort.Close(); // ends the old watcher's wait
    FCommTh.reset();
    if (FPort.Open(cbPort->currentIndex() + 1)) {
        FSidetone.FollowKey(cbRealtimeMonitor->isChecked());
        FCommTh.reset(
            platform::NewThread<TCommTh>(&FPort, Handle(), FServices.Timers, false, &FSidetone));
        UpdateStatus();
        if (!FRecording)
            FServices.Timers.beginPeriod();
        FRecording = true;
        return true;
    }
    // No key is followed any more: a tone held by the recording this open
    // replaced ends, instead of sounding until the next Stop.
    FSidetone.FollowKey(false);
    if (replacing) {
        // The recording this open replaced has ended: its period request is
        // returned and the status line says so.
        FServices.Timers.endPeriod();
        FRecording = false;
        UpdateStatus();
    }
    FRecording = false;
    FServices.Messages.Show(this, TCommPort::ErrorText(FPort.FError));
    return false;
}

void TMainForm::ClosePort() {
    // The watcher, still running, no longer starts a tone; then the one held ends.
    FSidetone.FollowKey(false);
    StopTone();
    if (FRecording)
        FServices.Timers.endPeriod();
    if (FCommTh) {
        // Terminate first, so the watcher woken by the close ends; close
        // before the wait, so the wait ends.
        FCommTh->Terminate();
        FPort.Close();
        FCommTh.reset();
    }
    UpdateStatus();
    FRecording = false;
}

void TMainForm::WMKeyChange(platform::TMessage& Message) {
    // The sidetone has already followed this change, on the watcher's thread.
    FKeyDown = Message.WParam != 0;
    Lines().Add(FormatLogLine(Message.LParam, FKeyDown ? 1 : 0));
}

void TMainForm::cbRealtimeMonitorClick(QObject*) {
    // Unticked, a held tone ends; ticked, the next key-down sounds.
    if (FRecording)
        FSidetone.FollowKey(cbRealtimeMonitor->isChecked());
}
