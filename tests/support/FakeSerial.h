// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/SerialLine.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace testing_support {

// In-process serial ports whose DSR and CTS lines a test drives. Each change
// of a line is counted; a line's wait returns when the count of a line it
// waits on moved since its previous wait, as the kernel's change counters make
// it, so changes between waits are not lost and several quick ones are
// reported once, with the levels read after.
class FakeSerialPorts final : public key::SerialPorts {
public:
    std::string DevicePath(int portNumber) const override;
    std::unique_ptr<key::SerialLine> Open(int portNumber, std::error_code& why) override;

    // The device a port names, where it is not "fake:COMn" (the window's
    // thread only).
    using Mapping = std::map<int, std::string>;
    void MapDevices(Mapping mapping) { mapping_ = std::move(mapping); }

    // What a test controls and sees of port n.
    void SetDsr(int port, bool level);
    void SetCts(int port, bool level);
    bool Dsr(int port);
    bool Dtr(int port);
    int OpenLines(int port);
    int WaitCalls(int port);
    // Blocks until a thread is inside the port's wait (the watcher is idle).
    void AwaitWaiter(int port);
    // Blocks until a thread waits again having taken every change made so
    // far to the lines it waits on: the next change is then reported on its
    // own.
    void AwaitChangesTaken(int port);
    // How many waits returned a change.
    int Reports(int port);
    // A port that is not there, or that another program holds.
    void SetMissing(int port, bool missing);
    void SetHeldElsewhere(int port, bool held);
    // A port the user may not open (not in the dialout group).
    void SetDenied(int port, bool denied);
    // A device that fails every wait and read from now on (unplugged).
    void Unplug(int port);
    // The wait under way, or else the next one, fails once on a device that
    // still works, as a stray signal makes the kernel's wait fail.
    void FailWaitOnce(int port);
    // Runs just before each read of the lines (DSR alone, or DSR and CTS
    // together), on the reading thread.
    void OnDsrRead(int port, std::function<void()> hook);

    struct Device;

private:
    std::shared_ptr<Device> DeviceOf(int port);
    // Runs use(device) under the device's lock and returns what it returns.
    template <class Use> auto Locked(int port, Use use);

    std::mutex mutex_; // guards devices_
    std::map<int, std::shared_ptr<Device>> devices_;
    Mapping mapping_;
};

struct FakeSerialPorts::Device {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Dsr = false;
    bool Cts = false;
    // How often each line changed.
    struct Counts {
        unsigned long Dsr = 0;
        unsigned long Cts = 0;
    };
    Counts Changes;
    bool Dtr = false;
    int OpenLines = 0;
    int Waiters = 0;
    int WaitCalls = 0;
    int Reports = 0;
    Counts ChangesSeenByWaiter; // by the line now waiting
    unsigned WaiterLines = 0;   // the ModemLine bits it waits on
    bool FailWait = false;
    bool Missing = false;
    bool HeldElsewhere = false;
    bool Denied = false;
    bool Unplugged = false;
    std::function<void()> BeforeDsrRead;
};

} // namespace testing_support
