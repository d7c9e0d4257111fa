// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "FakeModemLines.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Finds the next definition of the symbol after this library in the lookup order, so the wrappers
// below reach the C library's own open, close and ioctl instead of calling themselves.
template <class Function> Function Real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using CloseFunction = int (*)(int);
using IoctlFunction = int (*)(int, unsigned long, ...);

// Each real function is looked up once, on first use, and kept in a function-local static.
int RealOpen(const char* path, int flags, mode_t mode) {
    static const auto open = Real<OpenFunction>("open");
    return open(path, flags, mode);
}
int RealClose(int fd) {
    static const auto close = Real<CloseFunction>("close");
    return close(fd);
}
int RealIoctl(int fd, unsigned long request, void* argument) {
    static const auto ioctl = Real<IoctlFunction>("ioctl");
    return ioctl(fd, request, argument);
}

// The one emulated device, shared by the interposed calls and the fake_modem controls. Every field
// is used under Mutex except Wakeup, an eventfd that line changes and Unplug write and that the
// waiter polls and drains without the lock.
struct Modem {
    std::mutex Mutex;
    std::string Path;
    // The pty master, opened by the first open of the configured path. No code here closes it, so
    // the slave path stays valid for later opens.
    int Master = -1;
    std::string SlavePath;
    // The descriptors returned for the fake path. ioctl emulates only calls on these, and close
    // removes them.
    std::set<int> Fds;
    // TIOCM_* bits: DTR and RTS are set by the program under test through ioctl, and DSR and CTS
    // by the test.
    int Lines = 0;
    // Per-line change counters, as TIOCGICOUNT reports them. Only dsr and cts are ever
    // incremented.
    serial_icounter_struct Counts{};
    bool LowLatency = false;
    bool Unplugged = false;
    bool NoModemWait = false;
    int Waiters = 0;
    int WaitCalls = 0;
    int Wakeup = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

// Built on first use rather than at load time, so an interposed call made before this file's
// static initialisers run still finds the state ready.
Modem& TheModem() {
    static Modem modem;
    return modem;
}

int Fail(int error) {
    errno = error;
    return -1;
}

// Every open of the fake path gets its own descriptor on the pty slave, opened with the caller's
// flags. The kernel therefore applies termios, locking and exclusivity itself.
int OpenFake(int flags) {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    if (modem.Master < 0) {
        modem.Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (modem.Master < 0 || ::grantpt(modem.Master) != 0 || ::unlockpt(modem.Master) != 0 ||
            ::ptsname_r(modem.Master, name, sizeof name) != 0)
            return Fail(EIO);
        modem.SlavePath = name;
    }
    const int fd = RealOpen(modem.SlavePath.c_str(), flags, 0);
    if (fd >= 0)
        modem.Fds.insert(fd);
    return fd;
}

bool IsFake(int fd) {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    return modem.Fds.count(fd) != 0;
}

// Snapshots the counters and loops until a counter named in the mask differs from the snapshot.
// With mask TIOCM_DSR and start.dsr 3, SetCts wakes it, but dsr is still 3, so it sleeps again.
// SetDsr then makes dsr 4 and the call returns 0.
int WaitForChange(unsigned long mask) {
    Modem& modem = TheModem();
    std::unique_lock lock(modem.Mutex);
    if (modem.Unplugged)
        return Fail(EIO);
    if (modem.NoModemWait)
        return Fail(ENOTTY);
    const serial_icounter_struct start = modem.Counts;
    ++modem.WaitCalls;
    ++modem.Waiters;
    for (;;) {
        const bool moved = ((mask & TIOCM_DSR) && modem.Counts.dsr != start.dsr) ||
                           ((mask & TIOCM_CTS) && modem.Counts.cts != start.cts) ||
                           ((mask & TIOCM_CD) && modem.Counts.dcd != start.dcd) ||
                           ((mask & TIOCM_RI) && modem.Counts.rng != start.rng);
        if (moved || modem.Unplugged) {
            --modem.Waiters;
            return modem.Unplugged ? Fail(EIO) : 0;
        }
        // The lock is dropped so SetDsr, SetCts and Unplug can change the state and write the
        // eventfd. A write made between the unlock and the poll leaves the eventfd readable, so
        // that change is not missed.
        lock.unlock();
        pollfd wakeup{modem.Wakeup, POLLIN, 0};
        const int polled = ::poll(&wakeup, 1, -1);
        // Saved first, because eventfd_read may overwrite errno.
        const int error = errno;
        // Draining makes the next poll block until a fresh write. A read on the already empty,
        // nonblocking eventfd just fails, and that failure is ignored.
        eventfd_t drained = 0;
        (void)::eventfd_read(modem.Wakeup, &drained);
        lock.lock();
        // Only a signal ends the wait early. Any other wakeup loops back and checks the counters
        // again.
        if (polled < 0 && error == EINTR) {
            --modem.Waiters;
            return Fail(EINTR);
        }
    }
}

// The first switch sorts the requests. Modem-line requests fall through and are answered below
// under the lock. TIOCMIWAIT goes to the blocking wait, which locks for itself. All other
// requests, termios ones included, reach the real pty.
int ModemIoctl(int fd, unsigned long request, void* argument) {
    switch (request) {
    case TIOCMGET:
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
    case TIOCGICOUNT:
    case TIOCGSERIAL:
    case TIOCSSERIAL:
        break;
    case TIOCMIWAIT:
        // The mask arrives by value inside the pointer-sized argument.
        return WaitForChange(reinterpret_cast<unsigned long>(argument));
    default:
        return RealIoctl(fd, request, argument);
    }
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    if (modem.Unplugged)
        return Fail(EIO);
    switch (request) {
    case TIOCMGET:
        *static_cast<int*>(argument) = modem.Lines;
        return 0;
    case TIOCMBIS:
        // Only DTR and RTS can be written, so any DSR or CTS bits passed in are dropped. For
        // example, with Lines = DSR, a TIOCMSET of DTR|CTS leaves Lines = DSR|DTR.
        modem.Lines |= *static_cast<int*>(argument) & (TIOCM_DTR | TIOCM_RTS);
        return 0;
    case TIOCMBIC:
        modem.Lines &= ~(*static_cast<int*>(argument) & (TIOCM_DTR | TIOCM_RTS));
        return 0;
    case TIOCMSET:
        modem.Lines = (modem.Lines & ~(TIOCM_DTR | TIOCM_RTS)) |
                      (*static_cast<int*>(argument) & (TIOCM_DTR | TIOCM_RTS));
        return 0;
    case TIOCGICOUNT:
        if (modem.NoModemWait)
            return Fail(ENOTTY);
        *static_cast<serial_icounter_struct*>(argument) = modem.Counts;
        return 0;
    case TIOCGSERIAL:
        *static_cast<serial_struct*>(argument) = serial_struct{};
        return 0;
    case TIOCSSERIAL:
        modem.LowLatency = (static_cast<serial_struct*>(argument)->flags & ASYNC_LOW_LATENCY) != 0;
        return 0;
    }
    return Fail(EINVAL);
}

bool IsFakePath(const char* path) {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    // An empty configured path matches nothing, so before UsePath every open goes to the real
    // function.
    return path != nullptr && !modem.Path.empty() && modem.Path == path;
}

int OpenAny(const char* path, int flags, mode_t mode) {
    return IsFakePath(path) ? OpenFake(flags) : RealOpen(path, flags, mode);
}

} // namespace

extern "C" {

// A mode is read from the variadic arguments only with O_CREAT or O_TMPFILE, the only cases where
// the caller passes one.
int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return OpenAny(path, flags, mode);
}

// The same function under its large-file name.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

// The fortified entry points, taken when no mode is passed, are routed the same way.
int __open_2(const char* path, int flags) {
    return OpenAny(path, flags, 0);
}
int __open64_2(const char* path, int flags) {
    return OpenAny(path, flags, 0);
}

// The descriptor leaves Fds before the real close. A number the kernel later reuses for an
// unrelated file is then not treated as fake.
int close(int fd) {
    {
        Modem& modem = TheModem();
        std::lock_guard lock(modem.Mutex);
        modem.Fds.erase(fd);
    }
    return RealClose(fd);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    // The single variadic argument is forwarded as a pointer, whatever the request.
    return IsFake(fd) ? ModemIoctl(fd, request, argument) : RealIoctl(fd, request, argument);
}

} // extern "C"

namespace fake_modem {

// Resets the lines, counters, flags and WaitCalls. Waiters, the open descriptors and the pty are
// left as they are.
void UsePath(const std::string& path) {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    modem.Path = path;
    modem.Lines = 0;
    modem.Counts = serial_icounter_struct{};
    modem.LowLatency = false;
    modem.Unplugged = false;
    modem.NoModemWait = false;
    modem.WaitCalls = 0;
}

namespace {
// Does nothing when the line already has that level. Otherwise it flips the bit, bumps the counter
// chosen by the member pointer and wakes the waiter. With DSR low, SetDsr(true) sets the bit and
// moves dsr from 0 to 1; calling it again counts nothing.
void SetStatusLine(int line, int serial_icounter_struct::*count, bool level) {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    if (((modem.Lines & line) != 0) == level)
        return;
    modem.Lines ^= line;
    ++(modem.Counts.*count);
    (void)::eventfd_write(modem.Wakeup, 1);
}
} // namespace

void SetDsr(bool level) {
    SetStatusLine(TIOCM_DSR, &serial_icounter_struct::dsr, level);
}

void SetCts(bool level) {
    SetStatusLine(TIOCM_CTS, &serial_icounter_struct::cts, level);
}

bool Dtr() {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    return (modem.Lines & TIOCM_DTR) != 0;
}

bool LowLatencyRequested() {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    return modem.LowLatency;
}

namespace {
bool SlaveSettings(termios& settings) {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    // std::set is ordered, so this reads the termios of the lowest-numbered open fake descriptor.
    return !modem.Fds.empty() && ::tcgetattr(*modem.Fds.begin(), &settings) == 0;
}
} // namespace

int Speed() {
    termios settings{};
    if (!SlaveSettings(settings))
        return -1;
    // Only B9600 is turned into a baud count. Any other speed comes back as its raw speed_t value.
    return ::cfgetospeed(&settings) == B9600 ? 9600 : static_cast<int>(::cfgetospeed(&settings));
}

bool LocalAndReceiving() {
    termios settings{};
    return SlaveSettings(settings) && (settings.c_cflag & (CLOCAL | CREAD)) == (CLOCAL | CREAD);
}

int Waiters() {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    return modem.Waiters;
}

int WaitCalls() {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    return modem.WaitCalls;
}

// Permanent until UsePath. The flag makes the emulated requests and any sleeping or later
// TIOCMIWAIT fail with EIO, while passthrough requests keep working.
void Unplug() {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    modem.Unplugged = true;
    (void)::eventfd_write(modem.Wakeup, 1);
}

// Other modem-line requests keep working.
void WithoutModemWait() {
    Modem& modem = TheModem();
    std::lock_guard lock(modem.Mutex);
    modem.NoModemWait = true;
}

} // namespace fake_modem
