// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/SerialLine.h"

#include <atomic>
#include <memory>
#include <optional>
#include <pthread.h>
#include <string>
#include <system_error>

namespace key {

// A serial device on POSIX termios and the Linux modem-line ioctls.
//
// The wait is the kernel's TIOCMIWAIT, one call for the whole set of lines,
// which costs no processor time while the key is still. Drivers without it
// (cp210x among them) are polled every millisecond instead. Close() from another thread does not
// wake a thread blocked in TIOCMIWAIT, so Close() interrupts it with a signal and keeps the
// descriptor open until every call in progress has left: a descriptor number
// is never closed under a running call, so no call can reach a device that
// reused the number.
class PosixSerialLine final : public SerialLine {
public:
    // Opens the device exclusively (flock and TIOCEXCL) without waiting for
    // carrier; nothing when it cannot be opened or another program holds it.
    static std::unique_ptr<PosixSerialLine> Open(const std::string& path, std::error_code& why);
    ~PosixSerialLine() override;

    bool ApplyLineSettings() override;
    bool WaitLinesChange(unsigned lines) override;
    std::optional<unsigned> AssertedLines(unsigned lines) override;
    void Purge() override;
    void Close() override;

private:
    class Use;
    explicit PosixSerialLine(int fd);

    bool Enter();
    void Leave();
    // Both take the set as the kernel's TIOCM_* bits.
    bool WaitInKernel(int kernelLines);
    bool WaitByPolling(int kernelLines);
    // True when the change count of a line of the set moved since the one
    // seen last; the counts given become the ones seen last.
    bool CountsMoved(int kernelLines, int dsrCount, int ctsCount);
    // Remembers a lost device so that every later call fails at once.
    void NoteFailure(int error);
    void TakeBaseline();

    const int fd_; // open until Close() has waited out every call in progress

    // Calls in progress (any thread) and the closing mark (set once by Close()).
    std::atomic<int> users_{0};
    std::atomic<bool> closing_{false};
    // Set by any call that finds the device gone; read by every call.
    std::atomic<bool> vanished_{false};
    // The thread blocked in WaitLinesChange(), for Close() to interrupt.
    std::atomic<bool> waiting_{false};
    std::atomic<pthread_t> waiter_{};

    // The waiting thread's own state (one watcher waits at a time). The
    // change counts and levels (TIOCM_* bits) seen last, so a change between
    // two waits is reported by the second.
    bool countsAvailable_ = true;
    bool polling_ = false;
    int lastDsrCount_ = -1;
    int lastCtsCount_ = -1;
    int lastLevels_ = 0;
};

} // namespace key
