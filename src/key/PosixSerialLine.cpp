// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/PosixSerialLine.h"

#include "key/ThreadInterrupt.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace key {

namespace {

// Errors that mean the device itself is gone; NoteFailure() makes them stick, so every later call
// fails at once.
bool IsDeviceGone(int error) {
    return error == EIO || error == ENODEV || error == ENXIO;
}
// Errors a driver gives for an ioctl it lacks; for TIOCMIWAIT they switch this line to polling for
// the rest of its life.
bool IsUnsupported(int error) {
    return error == ENOTTY || error == EINVAL;
}

// Our line set in the kernel's TIOCM_* bits, and back.
int KernelLines(unsigned lines) {
    return ((lines & kDsr) != 0 ? TIOCM_DSR : 0) | ((lines & kCts) != 0 ? TIOCM_CTS : 0);
}
// Kernel bits other than DSR and CTS (DTR, RI and the rest) are dropped, so AssertedLines() can
// report only those two.
unsigned LinesOf(int kernelLines) {
    return ((kernelLines & TIOCM_DSR) != 0 ? kDsr : 0u) |
           ((kernelLines & TIOCM_CTS) != 0 ? kCts : 0u);
}

// The polling period: a change on a polled driver is seen up to about a millisecond late.
constexpr auto kPollInterval = std::chrono::milliseconds(1);
constexpr auto kInterruptRetry = std::chrono::microseconds(200);

} // namespace

// A call in progress on the descriptor.
class PosixSerialLine::Use {
public:
    // A call on a line that Close() has begun gets false here and must do nothing; the destructor
    // calls Leave() only for a counted call, which keeps users_ balanced.
    explicit Use(PosixSerialLine& line) : line_(line), entered_(line.Enter()) {}
    ~Use() {
        if (entered_)
            line_.Leave();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    explicit operator bool() const { return entered_; }

private:
    PosixSerialLine& line_;
    const bool entered_;
};

std::unique_ptr<PosixSerialLine> PosixSerialLine::Open(const std::string& path,
                                                       std::error_code& why) {
    why.clear();
    // O_NONBLOCK lets open() return without waiting for carrier, O_NOCTTY keeps the port from
    // becoming the controlling terminal, and O_CLOEXEC keeps it out of child processes.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    // flock keeps out programs that lock the port; TIOCEXCL refuses any
    // further open of the tty, except by root.
    const auto refuse = [&](std::errc reason) {
        ::close(fd);
        why = std::make_error_code(reason);
        return nullptr;
    };
    if (!::isatty(fd))
        return refuse(std::errc::inappropriate_io_control_operation);
    // A failure of either lock is reported as busy; refuse() closes the descriptor first.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
        return refuse(std::errc::device_or_resource_busy);
    // Installed before the line exists, so no wait can be in progress before Close() can interrupt
    // it; repeated opens install it once.
    InstallInterruptHandler();
    return std::unique_ptr<PosixSerialLine>(new PosixSerialLine(fd));
}

PosixSerialLine::PosixSerialLine(int fd) : fd_(fd) {}

PosixSerialLine::~PosixSerialLine() {
    Close();
}

bool PosixSerialLine::Enter() {
    // Paired with Close(): either Close() sees this call counted, or this
    // call sees the closing mark.
    users_.fetch_add(1);
    // On seeing the closing mark the count is undone at once, so Close()'s loop, which waits for
    // users_ to reach 0, can end.
    if (closing_.load()) {
        users_.fetch_sub(1);
        return false;
    }
    return true;
}

void PosixSerialLine::Leave() {
    users_.fetch_sub(1);
}

// Other errors, EINTR among them, leave the line usable for a later call.
void PosixSerialLine::NoteFailure(int error) {
    if (IsDeviceGone(error))
        vanished_.store(true);
}

bool PosixSerialLine::ApplyLineSettings() {
    Use use(*this);
    if (!use)
        return false;
    bool applied = true;
    termios settings{};
    if (::tcgetattr(fd_, &settings) == 0) {
        ::cfmakeraw(&settings);
        // CLOCAL makes the port ignore carrier; clearing CRTSCTS leaves CTS as a line that is only
        // read, never used for flow control.
        settings.c_cflag |= CLOCAL | CREAD;
        settings.c_cflag &= ~CRTSCTS;
        settings.c_cc[VMIN] = 0;
        settings.c_cc[VTIME] = 0;
        ::cfsetispeed(&settings, B9600);
        ::cfsetospeed(&settings, B9600);
        // A refused setting is recorded, but DTR, low latency and the baseline are still
        // attempted.
        applied = ::tcsetattr(fd_, TCSANOW, &settings) == 0;
    } else {
        applied = false;
    }
    const int dtr = TIOCM_DTR;
    if (::ioctl(fd_, TIOCMBIS, &dtr) != 0)
        applied = false;
    // An FTDI adapter holds status changes up to 16 ms unless asked for low
    // latency; drivers that refuse are left as they are.
    serial_struct serial{};
    if (::ioctl(fd_, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        (void)::ioctl(fd_, TIOCSSERIAL, &serial);
    }
    // Taken last, so the first wait is measured against the line as it stands once configured.
    TakeBaseline();
    return applied;
}

// The counts are stored with an empty set, which stores them without reporting a move; a driver
// without TIOCGICOUNT turns counts off for every later wait, and lastLevels_ becomes the reference
// for polling.
void PosixSerialLine::TakeBaseline() {
    serial_icounter_struct counts{};
    if (::ioctl(fd_, TIOCGICOUNT, &counts) == 0)
        CountsMoved(0, counts.dsr, counts.cts);
    else
        countsAvailable_ = false;
    int lines = 0;
    if (::ioctl(fd_, TIOCMGET, &lines) == 0)
        lastLevels_ = lines;
}

// A count of -1 (never read) never reports a move. Example: last DSR count 7, now 9: true when DSR
// is in the set; with only CTS in the set it is false, yet the DSR count still becomes 9.
bool PosixSerialLine::CountsMoved(int kernelLines, int dsrCount, int ctsCount) {
    const bool moved =
        ((kernelLines & TIOCM_DSR) != 0 && lastDsrCount_ >= 0 && dsrCount != lastDsrCount_) ||
        ((kernelLines & TIOCM_CTS) != 0 && lastCtsCount_ >= 0 && ctsCount != lastCtsCount_);
    lastDsrCount_ = dsrCount;
    lastCtsCount_ = ctsCount;
    return moved;
}

bool PosixSerialLine::WaitLinesChange(unsigned lines) {
    Use use(*this);
    if (!use || vanished_.load())
        return false;
    // Published before blocking so that Close() can find and signal this thread.
    waiter_.store(::pthread_self());
    waiting_.store(true);
    const int kernelLines = KernelLines(lines);
    const bool changed = polling_ ? WaitByPolling(kernelLines) : WaitInKernel(kernelLines);
    waiting_.store(false);
    return changed;
}

bool PosixSerialLine::WaitInKernel(int kernelLines) {
    // The count check catches a change made between two waits, which TIOCMIWAIT alone would not
    // see: a DSR count that went from 4 to 5 returns at once without blocking.
    if (countsAvailable_) {
        serial_icounter_struct counts{};
        if (::ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
            if (CountsMoved(kernelLines, counts.dsr, counts.cts))
                return true;
        } else if (IsDeviceGone(errno)) {
            NoteFailure(errno);
            return false;
        } else {
            // With counts off, changes between waits are no longer caught on this path.
            countsAvailable_ = false;
        }
    }
    // One wait for the whole set: the kernel wakes it on a change of any.
    if (::ioctl(fd_, TIOCMIWAIT, static_cast<unsigned long>(kernelLines)) == 0) {
        serial_icounter_struct counts{};
        // The counts are refreshed with an empty set after a wake, so the next wait does not
        // report this same change a second time.
        if (countsAvailable_ && ::ioctl(fd_, TIOCGICOUNT, &counts) == 0)
            CountsMoved(0, counts.dsr, counts.cts);
        return true;
    }
    const int error = errno;
    if (IsUnsupported(error)) {
        polling_ = true;
        return WaitByPolling(kernelLines);
    }
    NoteFailure(error); // EINTR: Close() or a stray signal; the caller decides
    return false;
}

bool PosixSerialLine::WaitByPolling(int kernelLines) {
    for (;;) {
        if (closing_.load())
            return false;
        int lines = 0;
        if (::ioctl(fd_, TIOCMGET, &lines) != 0) {
            NoteFailure(errno);
            return false;
        }
        // Only bits in the set are compared and updated. Example: DSR and CTS both dropped, set is
        // DSR alone: only the DSR bit of lastLevels_ flips, so the CTS change is still reported to
        // a later wait that includes CTS.
        const int changed = (lines ^ lastLevels_) & kernelLines;
        if (changed != 0) {
            lastLevels_ ^= changed;
            return true;
        }
        timespec pause{0, std::chrono::nanoseconds(kPollInterval).count()};
        // clock_nanosleep returns the error number rather than setting errno; EINTR means a
        // signal, from Close() or elsewhere, and the wait reports failure.
        if (::clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr) == EINTR)
            return false;
    }
}

// One TIOCMGET, so DSR and CTS are read at the same moment.
std::optional<unsigned> PosixSerialLine::AssertedLines(unsigned lines) {
    Use use(*this);
    if (!use || vanished_.load())
        return std::nullopt;
    int levels = 0;
    if (::ioctl(fd_, TIOCMGET, &levels) != 0) {
        NoteFailure(errno);
        return std::nullopt;
    }
    return LinesOf(levels) & lines;
}

void PosixSerialLine::Purge() {
    Use use(*this);
    if (use)
        ::tcflush(fd_, TCIOFLUSH);
}

void PosixSerialLine::Close() {
    // Only the first call closes; every later one, including the destructor's after an explicit
    // Close(), returns at once.
    if (closing_.exchange(true))
        return;
    // A thread blocked in the wait ignores close(); interrupt it, again and
    // again, since a signal that lands just before it enters the wait is lost.
    while (users_.load() > 0) {
        // Only a thread marked as waiting is signalled; other calls in progress finish on their
        // own.
        if (waiting_.load())
            InterruptThread(waiter_.load());
        std::this_thread::sleep_for(kInterruptRetry);
    }
    // DTR is dropped only after every call has left, just before the descriptor is released; a
    // failure here is ignored.
    const int dtr = TIOCM_DTR;
    (void)::ioctl(fd_, TIOCMBIC, &dtr);
    ::close(fd_);
}

} // namespace key
