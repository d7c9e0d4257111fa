// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Key input figures:
// - latency from a DSR edge to the key change reported by the key watcher, on the in-process fake
// device and on the termios backend over a
//   pty with emulated modem lines;
// - the same for a paddle's dah (a CTS edge to the contact change), and, as the
//   baseline, a bare thread doing the same job on the pty: one TIOCMIWAIT on
//   DSR and CTS, then one TIOCMGET;
// - processor time while the key is still and after the device has vanished.
#include "key/KeyWatcher.h"
#include "key/PosixSerialPorts.h"
#include "support/FakeModemLines.h"
#include "support/FakeSerial.h"
#include "support/TempDir.h"
#include "timing/SystemTimers.h"

#include "Figures.h"
#include "Percentiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Notes when each key or contact change is reported.
class TimingListener final : public keylog::KeyChangeListener, public key::ContactListener {
public:
    void KeyChanged(keylog::KeyChange) override { Note(); }
    void ContactChanged(key::Contact, bool, std::uint32_t) override { Note(); }
    void Note() {
        last_.store(Clock::now().time_since_epoch().count());
        count_.fetch_add(1);
    }
    int Count() const { return count_.load(); }
    Clock::time_point Last() const { return Clock::time_point(Clock::duration(last_.load())); }

private:
    std::atomic<Clock::rep> last_{0};
    std::atomic<int> count_{0};
};

void ReportLatency(const char* label, std::vector<double> us) {
    const bench::Percentiles spread(std::move(us));
    std::printf("%-38s n=%zu  p50=%6.1f us  p99=%7.1f us  max=%8.1f us\n", label, spread.Count(),
                spread.At(0.5), spread.At(0.99), spread.Max());
}

// Toggles a line count times, each once the watcher waits, and measures
// from the toggle to the post.
std::vector<double> MeasureEdges(int count, const std::function<void()>& awaitWaiter,
                                 const std::function<void(bool)>& setLine,
                                 TimingListener& listener) {
    std::vector<double> latencies;
    for (int i = 0; i < count; ++i) {
        awaitWaiter();
        const int before = listener.Count();
        const auto edge = Clock::now();
        setLine(i % 2 == 0);
        while (listener.Count() == before)
            std::this_thread::yield();
        latencies.push_back(
            std::chrono::duration<double, std::micro>(listener.Last() - edge).count());
    }
    return latencies;
}

enum class KeyKind { Straight, Paddle };

// A port opened with its watcher reporting to the listener, stopped in the
// order a recording stops: ask the watcher, close the port, join.
class WatchedPort {
public:
    WatchedPort(key::SerialPorts& ports, const timing::Timers& clock, TimingListener& listener)
        : port_(ports), clock_(clock), listener_(listener) {}
    bool Open(KeyKind kind = KeyKind::Straight) {
        if (port_.Open(1))
            return false;
        if (kind == KeyKind::Straight)
            watcher_ = std::make_unique<key::KeyWatcher>(
                port_, clock_, static_cast<keylog::KeyChangeListener&>(listener_));
        else
            watcher_ = std::make_unique<key::KeyWatcher>(
                port_, clock_, static_cast<key::ContactListener&>(listener_));
        return true;
    }
    void Stop() {
        watcher_->RequestStop();
        port_.Close();
        watcher_.reset();
    }

private:
    key::KeyPort port_;
    const timing::Timers& clock_;
    TimingListener& listener_;
    std::unique_ptr<key::KeyWatcher> watcher_;
};

void AwaitModemWaiter() {
    while (fake_modem::Waiters() == 0)
        std::this_thread::yield();
}

// The minimal program doing the paddle watcher's job on the same emulated
// port: a thread that waits for a change of DSR or CTS and reads both.
std::vector<double> MeasureBareModemWait(int count, const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    TimingListener listener;
    std::thread waiter([&] {
        for (int i = 0; i < count; ++i) {
            int lines = 0;
            if (::ioctl(fd, TIOCMIWAIT, TIOCM_DSR | TIOCM_CTS) != 0 ||
                ::ioctl(fd, TIOCMGET, &lines) != 0)
                break;
            listener.Note();
        }
    });
    auto latencies = MeasureEdges(count, AwaitModemWaiter, fake_modem::SetCts, listener);
    waiter.join();
    ::close(fd);
    return latencies;
}

double CpuShareOver(std::chrono::milliseconds span) {
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(span);
    return 100.0 * (ProcessCpuSeconds() - before) / std::chrono::duration<double>(span).count();
}

} // namespace

int main() {
    constexpr int kEdges = 2000;
    timing::SystemTimers clock;

    {
        testing_support::FakeSerialPorts ports;
        TimingListener listener;
        WatchedPort watched(ports, clock, listener);
        if (!watched.Open()) {
            std::printf("could not open the fake port\n");
            return 1;
        }
        ReportLatency("edge to report, fake device",
                      MeasureEdges(
                          kEdges, [&] { ports.AwaitWaiter(1); },
                          [&](bool down) { ports.SetDsr(1, down); }, listener));
        watched.Stop();
    }
    {
        testing_support::FakeSerialPorts ports;
        TimingListener listener;
        WatchedPort watched(ports, clock, listener);
        if (!watched.Open(KeyKind::Paddle)) {
            std::printf("could not open the fake port\n");
            return 1;
        }
        ReportLatency("dah edge to contact, fake device",
                      MeasureEdges(
                          kEdges, [&] { ports.AwaitWaiter(1); },
                          [&](bool closed) { ports.SetCts(1, closed); }, listener));
        watched.Stop();
    }

    testing_support::TempDir dir;
    fake_modem::UsePath(dir.Path("ttyFAKE0"));
    const std::string device = dir.Path("ttyFAKE0");
    key::PosixSerialPorts ports([device](int port) { return port == 1 ? device : std::string(); });
    TimingListener listener;
    WatchedPort watched(ports, clock, listener);
    if (!watched.Open()) {
        std::printf("could not open the emulated port\n");
        return 1;
    }
    ReportLatency("edge to report, termios over pty",
                  MeasureEdges(kEdges, AwaitModemWaiter, fake_modem::SetDsr, listener));

    AwaitModemWaiter();
    std::printf("processor time, key still:         %.2f%% of one core\n", CpuShareOver(2s));
    fake_modem::Unplug();
    std::printf("processor time, device vanished:   %.2f%% of one core\n", CpuShareOver(2s));

    const auto stopStarted = Clock::now();
    watched.Stop();
    std::printf("stop (request, close, join):        %.2f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - stopStarted).count());

    fake_modem::UsePath(dir.Path("ttyFAKE0")); // plugged in again, every line down
    {
        TimingListener paddleListener;
        WatchedPort paddle(ports, clock, paddleListener);
        if (!paddle.Open(KeyKind::Paddle)) {
            std::printf("could not open the emulated port\n");
            return 1;
        }
        ReportLatency("dah edge to contact, termios over pty",
                      MeasureEdges(kEdges, AwaitModemWaiter, fake_modem::SetCts, paddleListener));
        paddle.Stop();
    }
    fake_modem::UsePath(dir.Path("ttyFAKE0"));
    ReportLatency("dah edge, bare TIOCMIWAIT (baseline)",
                  MeasureBareModemWait(kEdges, dir.Path("ttyFAKE0")));
    return 0;
}
