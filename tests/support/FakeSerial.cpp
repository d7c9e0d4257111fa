// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "FakeSerial.h"

#include <optional>
#include <utility>

namespace testing_support {

namespace {

using Counts = FakeSerialPorts::Device::Counts;

// Whether a line of the set (ModemLine bits) changed between the two counts.
bool Moved(const Counts& from, const Counts& to, unsigned lines) {
    // Only the DSR and CTS counts are compared; any other bits in lines are ignored.
    return ((lines & key::kDsr) != 0 && from.Dsr != to.Dsr) ||
           ((lines & key::kCts) != 0 && from.Cts != to.Cts);
}

// One open handle on a device. seenChanges_ holds the counts as of its last report, so changes
// made while no wait was running are reported by the next wait.
class FakeLine final : public key::SerialLine {
public:
    explicit FakeLine(std::shared_ptr<FakeSerialPorts::Device> device)
        : device_(std::move(device)) {
        // This read happens under the device lock, which Open holds while constructing the line.
        // Changes made before the open are never reported.
        seenChanges_ = device_->Changes;
    }
    // Closing here lowers DTR and frees the port even when the owner never calls Close.
    ~FakeLine() override { Close(); }

    bool ApplyLineSettings() override {
        std::lock_guard lock(device_->Mutex);
        if (closed_)
            return false;
        device_->Dtr = true;
        return true;
    }

    // Publishes what this line has seen and the lines it waits on, then notifies, so AwaitWaiter
    // and AwaitChangesTaken can see it. If seen dsr is 2 and SetDsr runs twice, making it 4, the
    // wait returns once and stores 4.
    bool WaitLinesChange(unsigned lines) override {
        std::unique_lock lock(device_->Mutex);
        ++device_->WaitCalls;
        ++device_->Waiters;
        device_->ChangesSeenByWaiter = seenChanges_;
        device_->WaiterLines = lines;
        device_->Changed.notify_all();
        device_->Changed.wait(lock, [&] {
            return closed_ || device_->Unplugged || device_->FailWait ||
                   Moved(seenChanges_, device_->Changes, lines);
        });
        --device_->Waiters;
        // Closed and unplugged are tested first, so on those paths FailWait is left pending.
        // Otherwise exchange clears it, and exactly one wait fails.
        if (closed_ || device_->Unplugged || std::exchange(device_->FailWait, false))
            return false;
        // The failure paths skip this update, so a change that came with a failure is still
        // reported by the next wait.
        seenChanges_ = device_->Changes;
        ++device_->Reports;
        return true;
    }

    // The hook is copied under the lock but run without it. It may therefore call back into
    // FakeSerialPorts, for example SetDsr, without deadlocking on the non-recursive mutex.
    std::optional<unsigned> AssertedLines(unsigned lines) override {
        std::function<void()> hook;
        {
            std::lock_guard lock(device_->Mutex);
            hook = device_->BeforeDsrRead;
        }
        if (hook)
            hook();
        std::lock_guard lock(device_->Mutex);
        if (closed_ || device_->Unplugged)
            return std::nullopt;
        return ((device_->Dsr ? key::kDsr : 0u) | (device_->Cts ? key::kCts : 0u)) & lines;
    }

    void Purge() override {}

    // Close can be called more than once. The notify wakes a wait on this line, which then returns
    // false.
    void Close() override {
        std::lock_guard lock(device_->Mutex);
        if (closed_)
            return;
        closed_ = true;
        device_->Dtr = false;
        --device_->OpenLines;
        device_->Changed.notify_all();
    }

private:
    const std::shared_ptr<FakeSerialPorts::Device> device_;
    bool closed_ = false; // guarded by the device's mutex
    Counts seenChanges_;  // guarded by the device's mutex
};

} // namespace

// The shared_ptr keeps the device alive after the map lock is released; the two locks are never
// held together.
template <class Use> auto FakeSerialPorts::Locked(int port, Use use) {
    const std::shared_ptr<Device> device = DeviceOf(port);
    std::lock_guard lock(device->Mutex);
    return use(*device);
}

// Any port number gets a device on first mention, even one that is never opened.
std::shared_ptr<FakeSerialPorts::Device> FakeSerialPorts::DeviceOf(int port) {
    std::lock_guard lock(mutex_);
    auto& device = devices_[port];
    if (!device)
        device = std::make_shared<Device>();
    return device;
}

std::string FakeSerialPorts::DevicePath(int portNumber) const {
    if (const auto mapped = mapping_.find(portNumber); mapped != mapping_.end())
        return mapped->second;
    // Unmapped port 3 gives "fake:COM3"; zero or a negative number gives an empty path.
    return portNumber > 0 ? "fake:COM" + std::to_string(portNumber) : std::string();
}

// The checks run in a fixed order, so a port both missing and denied reports
// no_such_file_or_directory. At most one line per device is open at a time.
std::unique_ptr<key::SerialLine> FakeSerialPorts::Open(int portNumber, std::error_code& why) {
    why.clear();
    if (portNumber <= 0) {
        why = std::make_error_code(std::errc::no_such_device);
        return nullptr;
    }
    const auto device = DeviceOf(portNumber);
    std::lock_guard lock(device->Mutex);
    if (device->Missing) {
        why = std::make_error_code(std::errc::no_such_file_or_directory);
        return nullptr;
    }
    if (device->Denied) {
        why = std::make_error_code(std::errc::permission_denied);
        return nullptr;
    }
    if (device->HeldElsewhere || device->OpenLines > 0) {
        why = std::make_error_code(std::errc::device_or_resource_busy);
        return nullptr;
    }
    ++device->OpenLines;
    return std::make_unique<FakeLine>(device);
}

void FakeSerialPorts::SetDsr(int port, bool level) {
    const auto device = DeviceOf(port);
    std::lock_guard lock(device->Mutex);
    if (device->Dsr == level)
        return;
    device->Dsr = level;
    ++device->Changes.Dsr;
    device->Changed.notify_all();
}

void FakeSerialPorts::SetCts(int port, bool level) {
    const auto device = DeviceOf(port);
    std::lock_guard lock(device->Mutex);
    if (device->Cts == level)
        return;
    device->Cts = level;
    ++device->Changes.Cts;
    device->Changed.notify_all();
}

bool FakeSerialPorts::Dsr(int port) {
    return Locked(port, [](Device& device) { return device.Dsr; });
}

bool FakeSerialPorts::Dtr(int port) {
    return Locked(port, [](Device& device) { return device.Dtr; });
}

int FakeSerialPorts::OpenLines(int port) {
    return Locked(port, [](Device& device) { return device.OpenLines; });
}

int FakeSerialPorts::WaitCalls(int port) {
    return Locked(port, [](Device& device) { return device.WaitCalls; });
}

void FakeSerialPorts::AwaitWaiter(int port) {
    const auto device = DeviceOf(port);
    std::unique_lock lock(device->Mutex);
    device->Changed.wait(lock, [&] { return device->Waiters > 0; });
}

void FakeSerialPorts::AwaitChangesTaken(int port) {
    const auto device = DeviceOf(port);
    std::unique_lock lock(device->Mutex);
    // Woken by the notify a wait sends on entry. It returns once a waiter is inside and no count
    // on its lines has moved past what it has seen.
    device->Changed.wait(lock, [&] {
        return device->Waiters > 0 &&
               !Moved(device->ChangesSeenByWaiter, device->Changes, device->WaiterLines);
    });
}

int FakeSerialPorts::Reports(int port) {
    return Locked(port, [](Device& device) { return device.Reports; });
}

void FakeSerialPorts::SetMissing(int port, bool missing) {
    Locked(port, [&](Device& device) { device.Missing = missing; });
}

void FakeSerialPorts::SetHeldElsewhere(int port, bool held) {
    Locked(port, [&](Device& device) { device.HeldElsewhere = held; });
}

void FakeSerialPorts::SetDenied(int port, bool denied) {
    Locked(port, [&](Device& device) { device.Denied = denied; });
}

void FakeSerialPorts::Unplug(int port) {
    const auto device = DeviceOf(port);
    std::lock_guard lock(device->Mutex);
    device->Unplugged = true;
    device->Changed.notify_all();
}

// The flag stays set until a wait consumes it.
void FakeSerialPorts::FailWaitOnce(int port) {
    const auto device = DeviceOf(port);
    std::lock_guard lock(device->Mutex);
    device->FailWait = true;
    device->Changed.notify_all();
}

void FakeSerialPorts::OnDsrRead(int port, std::function<void()> hook) {
    Locked(port, [&](Device& device) { device.BeforeDsrRead = std::move(hook); });
}

} // namespace testing_support
