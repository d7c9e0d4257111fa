// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Sidetone figures, through the real window recording with the monitor on:
// - key-down edge to the first attack sample out, and key-up edge to the
//   first sample of its fade out (the time the stream gives for the buffer
//   that holds the sample, as the reference is timed; the upsampler's delay
//   comes after it, and is shown apart), over randomly
//   timed presses of the in-process port's DSR line; each split where the
//   key watcher reads the changed line;
// - the same against minimal programs built on their own (a sine of their
//   own that starts when a flag turns on and stops when it turns off, timed
//   from the output time of its first buffer after the flip): one whose
//   thread waits for the same line and turns the flag to it, the serial
//   sources' reference; a bare window whose key events turn it, the
//   keyboard's; and the floor, the flag turned by the measuring thread
//   itself, with no thread to wake;
// - how late a plain sleep wakes meanwhile: on a virtual machine every
//   thread hop may pay that, and the floor has none;
// - processor time of the program idle, recording with the key still, and
//   recording with a held sidetone; and of the mixer and upsampler alone
//   with one and with 32 held tones.
//
// "bench_tone_latency" measures on the paced output (everything but the
// sound card) against a bare sine paced alike; "bench_tone_latency device"
// on the real default output, the reference then a bare PortAudio stream as
// a minimal program opens one (the device's rate and default low latency,
// buffers left to PortAudio). Ours and the references take the presses by
// turns, a block at a time, each stream open alone; a press that a stall of
// the sound server caught (the stream's own time running far ahead of its
// buffers between the edge and its sample) is counted apart and left out of the p99 held against
// the reference. "--presses FILE" writes every press's figure there as well.
#include "Figures.h"
#include "ReferenceSidetone.h"
#include "WindowBench.h"
#include "audio/AudioOutput.h"
#include "audio/PacedOutput.h"
#include "timing/Clock.h"
#include "tone/ToneSynthesis.h"
#include "ui/KeyMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 1;
constexpr int kPresses = 300;
// Ours and the references take turns a block of presses at a time: short
// enough that both meet the sound server over the same minutes, long
// enough that opening a stream (about 2.5 s to settle) is a small share.
constexpr std::size_t kBlockPresses = 50;
constexpr auto kEdgeTimeout = 2s;
constexpr auto kCpuSpan = 10s;

// Without a card, ours and the reference both run at this pace: the paced
// output stands in for a sound server that asks a low-latency stream for
// buffers of about 2 ms (through PulseAudio, PortAudio left to itself
// fills 91 frames at a time at 44.1 kHz).
constexpr int kPacedRate = 48000;
constexpr int kPacedFrames = 96;

double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

struct Press {
    std::chrono::microseconds hold;
    std::chrono::microseconds gap;
};

// Holds and gaps of a hand, drawn to the microsecond, so the edges fall on
// every phase of the output's periods.
std::vector<Press> RandomPresses() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> hold(30'000, 250'000), gap(30'000, 300'000);
    std::vector<Press> presses;
    for (int i = 0; i < kPresses; ++i)
        presses.push_back(
            {std::chrono::microseconds(hold(random)), std::chrono::microseconds(gap(random))});
    return presses;
}

// A stream's own time running this far ahead of its buffers between an
// edge and its sample is the sound server stalling: ten times either program's whole path, and far
// below the stalls of about 1.9 s a private PulseAudio shows now and then.
constexpr auto kStall = 100ms;

// One kind of edge's latencies (ms), and which of them a stall of the sound
// server caught: those say nothing of either program and are kept apart.
struct Edges {
    std::vector<double> all, steady;
    std::vector<double> jumps; // ms, each of all's
    int missed = 0;

    void Add(double ms, std::int64_t jumpNs) {
        all.push_back(ms);
        jumps.push_back(Ms(jumpNs));
        if (jumpNs < std::chrono::nanoseconds(kStall).count())
            steady.push_back(ms);
    }
    int Stalled() const { return static_cast<int>(all.size() - steady.size()); }
    void Append(const Edges& more) {
        all.insert(all.end(), more.all.begin(), more.all.end());
        steady.insert(steady.end(), more.steady.begin(), more.steady.end());
        jumps.insert(jumps.end(), more.jumps.begin(), more.jumps.end());
        missed += more.missed;
    }
};

// Where every press's figure goes as well, in the order taken, when asked
// ("--presses FILE"): to see where in a run a tail comes from.
std::FILE* pressTrace = nullptr;

void Append(std::vector<double>& into, const std::vector<double>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

struct Latencies {
    Edges down, up;
    // Ours only, split where the key watcher reads the changed line.
    std::vector<double> downHandled, downOut, upHandled, upOut;
    // Ours only: key-up to the first sample after the fade, the tone's last
    // sound.
    Edges upSilent;
    // The loop's time of each measured sample minus the stream's.
    std::vector<double> loopErrors;
    int presses = 0;

    void Append(const Latencies& more) {
        down.Append(more.down);
        up.Append(more.up);
        upSilent.Append(more.upSilent);
        for (auto [into, from] : {std::pair{&downHandled, &more.downHandled},
                                  {&downOut, &more.downOut},
                                  {&upHandled, &more.upHandled},
                                  {&upOut, &more.upOut},
                                  {&loopErrors, &more.loopErrors}})
            ::Append(*into, *from);
        presses += more.presses;
    }
};

// When a mix sample leaves the output: by the stream's own time of the
// buffer that holds it, as the reference is timed; the renderer's loop
// smooths those times into its own estimate, whose distance from them is
// kept apart. Without the buffers' times (none kept), the loop's.
class SampleTimes {
public:
    SampleTimes(const audio::ToneScheduler& mixer, const audio::BufferTimes* buffers)
        : mixer_(mixer), buffers_(buffers) {}

    std::int64_t Of(std::int64_t sample, std::vector<double>* loopErrors = nullptr) const {
        const std::int64_t loopNs = mixer_.TimeOfSample(sample);
        const auto buffer = buffers_ != nullptr ? buffers_->Holding(sample) : std::nullopt;
        if (!buffer)
            return loopNs;
        const std::int64_t streamNs =
            buffer->streamNs + (sample - buffer->firstSample) * audio::ToneScheduler::kNsPerSample;
        if (loopErrors != nullptr)
            loopErrors->push_back(Ms(loopNs - streamNs));
        return streamNs;
    }

    // How far the stream's time ran ahead of its samples from the edge to
    // the buffer holding `sample`: a sound server that stalled meanwhile
    // held that sample back by as much. Counted from the last buffer the
    // stream timed at or before the edge (at least two buffers back), so a
    // jump spread over several buffers counts whole.
    std::int64_t JumpInto(std::int64_t sample, std::int64_t edgeNs) const {
        const auto held = buffers_ != nullptr ? buffers_->Holding(sample) : std::nullopt;
        if (!held)
            return 0;
        audio::BufferTimes::Buffer base = *held;
        for (std::size_t step = 0; step < audio::BufferTimes::kKept; ++step) {
            const auto before = buffers_->Holding(base.firstSample - 1);
            if (!before)
                break;
            base = *before;
            if (step >= 1 && base.streamNs <= edgeNs)
                break;
        }
        return held->streamNs - base.streamNs -
               (held->firstSample - base.firstSample) * audio::ToneScheduler::kNsPerSample;
    }

private:
    const audio::ToneScheduler& mixer_;
    const audio::BufferTimes* buffers_;
};

// Polls value() until it differs from before; the figures come from the
// output's own times, so the poll's granularity does not enter them.
template <class Value> std::optional<std::int64_t> AwaitChange(Value value, std::int64_t before) {
    const auto until = std::chrono::steady_clock::now() + kEdgeTimeout;
    for (;;) {
        const std::int64_t now = value();
        if (now != before)
            return now;
        if (std::chrono::steady_clock::now() > until)
            return std::nullopt;
        std::this_thread::sleep_for(50us);
    }
}

// How late a plain sleep of 1 to 20 ms wakes, on a thread of its own beside
// a measurement: the machine's own share of any tail, every thread hop of a
// path paying it once.
class WakeLateness {
public:
    WakeLateness() {
        lateness_.reserve(100'000);
        thread_ = std::thread([this] {
            std::mt19937 random(5);
            std::uniform_int_distribution<int> delayUs(1'000, 20'000);
            while (running_.load()) {
                const auto delay = std::chrono::microseconds(delayUs(random));
                const std::int64_t began = timing::SteadyNowNs();
                std::this_thread::sleep_for(delay);
                const std::int64_t late =
                    timing::SteadyNowNs() - began - std::chrono::nanoseconds(delay).count();
                if (lateness_.size() < lateness_.capacity())
                    lateness_.push_back(Ms(late));
            }
        });
    }
    ~WakeLateness() { Stop(); }
    WakeLateness(const WakeLateness&) = delete;
    WakeLateness& operator=(const WakeLateness&) = delete;

    // Ends the thread; its figures are then this thread's to read.
    const std::vector<double>& Stop() {
        if (thread_.joinable()) {
            running_.store(false);
            thread_.join();
        }
        return lateness_;
    }

private:
    std::atomic<bool> running_{true};
    std::vector<double> lateness_; // the sleeping thread's until Stop()
    std::thread thread_;
};

// When the key watcher last read the port's lines, stamped on its thread.
class WatcherReads {
public:
    explicit WatcherReads(testing_support::FakeSerialPorts& serial) : serial_(serial) {
        serial_.OnDsrRead(
            kPort, [this] { readNs_.store(timing::SteadyNowNs(), std::memory_order_release); });
    }
    ~WatcherReads() { serial_.OnDsrRead(kPort, nullptr); }
    WatcherReads(const WatcherReads&) = delete;
    WatcherReads& operator=(const WatcherReads&) = delete;

    // The first read after the edge.
    std::optional<std::int64_t> After(std::int64_t edgeNs) const {
        return AwaitChange(
            [&] {
                const std::int64_t at = readNs_.load(std::memory_order_acquire);
                return at > edgeNs ? at : 0;
            },
            0);
    }

private:
    testing_support::FakeSerialPorts& serial_;
    std::atomic<std::int64_t> readNs_{0};
};

// One press's latency into result: the edge at edgeNs to the first sample of
// its tone (none: missed), split at the watcher's read when there is one.
void TakeDown(Latencies& result, const SampleTimes& times, std::optional<std::int64_t> start,
              std::int64_t edgeNs, std::optional<std::int64_t> read = std::nullopt) {
    if (!start) {
        ++result.down.missed;
        return;
    }
    const std::int64_t outNs = times.Of(*start, &result.loopErrors);
    result.down.Add(Ms(outNs - edgeNs), times.JumpInto(*start, edgeNs));
    if (read) {
        result.downHandled.push_back(Ms(*read - edgeNs));
        result.downOut.push_back(Ms(outNs - *read));
    }
}

// One release's: the edge to the first sample of the fade, and to the first
// after it. The fade starts with the render that takes the stop, maybe the
// next one: its time is read once it is rendered.
void TakeUp(Latencies& result, const SampleTimes& times, const audio::ToneScheduler& mixer,
            std::optional<std::int64_t> release, std::int64_t edgeNs,
            std::optional<std::int64_t> read = std::nullopt) {
    if (!release || !AwaitChange([&] { return mixer.RenderedSamples() > *release ? 1 : 0; }, 0)) {
        ++result.up.missed;
        return;
    }
    const std::int64_t outNs = times.Of(*release, &result.loopErrors);
    const std::int64_t jumpNs = times.JumpInto(*release, edgeNs);
    result.up.Add(Ms(outNs - edgeNs), jumpNs);
    const std::int64_t silent = *release + audio::ToneScheduler::kFadeSamples;
    result.upSilent.Add(Ms(times.Of(silent) - edgeNs),
                        std::max(jumpNs, times.JumpInto(silent, edgeNs)));
    if (read) {
        result.upHandled.push_back(Ms(*read - edgeNs));
        result.upOut.push_back(Ms(outNs - *read));
    }
}

// Runs drive on a thread of its own while the GUI thread runs the window's
// events, until drive returns.
template <class Drive> void DriveBesideTheWindow(WindowBench& bench, Drive drive) {
    std::thread driver([&] {
        drive();
        QMetaObject::invokeMethod(
            &bench.Application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    bench.Application.exec();
    driver.join();
}

// One key edge: when make() made it (it answers the time), and the mix
// sample it moved `latest` (the mixer's latest start or release) to, if it
// did in time.
struct MeasuredEdge {
    std::int64_t atNs;
    std::optional<std::int64_t> sample;
};

template <class Make, class Latest> MeasuredEdge MakeEdge(Make make, Latest latest) {
    const std::int64_t before = latest();
    const std::int64_t atNs = make();
    return {atNs, AwaitChange(latest, before)};
}

// An edge of the port's DSR line, made once the watcher has taken the last.
template <class Latest>
MeasuredEdge SetLine(testing_support::FakeSerialPorts& serial, bool level, Latest latest) {
    serial.AwaitChangesTaken(kPort);
    return MakeEdge(
        [&] {
            const std::int64_t atNs = timing::SteadyNowNs();
            serial.SetDsr(kPort, level);
            return atNs;
        },
        latest);
}

// Presses the key of the window's recording, from a thread of its own while
// the GUI thread runs the window's events. The key watcher reads the line
// right after its wait returns and hands the change to the sidetone at
// once: the read, stamped on the watcher's thread, splits the path into the
// wake-up of the watcher and what follows.
Latencies KeyThroughWindow(WindowBench& bench, const SampleTimes& times,
                           std::span<const Press> presses) {
    audio::ToneScheduler& mixer = bench.Tones;
    testing_support::FakeSerialPorts& serial = bench.Serial;
    const WatcherReads reads(serial);
    Latencies result;
    DriveBesideTheWindow(bench, [&] {
        for (const Press& press : presses) {
            // A dead output refuses every tone: nothing more to measure.
            if (mixer.IsShutDown())
                break;
            ++result.presses;
            const MeasuredEdge down = SetLine(serial, true, [&] { return mixer.LatestStart(); });
            TakeDown(result, times, down.sample, down.atNs, reads.After(down.atNs));
            std::this_thread::sleep_for(press.hold);

            const MeasuredEdge up = SetLine(serial, false, [&] { return mixer.LatestRelease(); });
            TakeUp(result, times, mixer, up.sample, up.atNs, reads.After(up.atNs));
            std::this_thread::sleep_for(press.gap);
        }
    });
    return result;
}

// The dit paddle on the same line, through the keyer (iambic A at 60 WPM,
// so each press is one 20 ms dit and the keyer is at rest again long before
// the next): the edge to the first attack sample of the element it starts.
// The key-up is the keyer's, not the paddle's, and is not timed.
Latencies PaddleThroughWindow(WindowBench& bench, const SampleTimes& times,
                              std::span<const Press> presses) {
    audio::ToneScheduler& mixer = bench.Tones;
    testing_support::FakeSerialPorts& serial = bench.Serial;
    const WatcherReads reads(serial);
    Latencies result;
    DriveBesideTheWindow(bench, [&] {
        for (const Press& press : presses) {
            if (mixer.IsShutDown())
                break;
            ++result.presses;
            const MeasuredEdge down = SetLine(serial, true, [&] { return mixer.LatestStart(); });
            const auto read = reads.After(down.atNs);
            serial.AwaitChangesTaken(kPort);
            serial.SetDsr(kPort, false);
            TakeDown(result, times, down.sample, down.atNs, read);
            // Long enough for the element and its space to end, and never a
            // fixed span: a whole number of the output's periods would put
            // the next press just after a render, every time.
            std::this_thread::sleep_for(press.gap + 50ms);
        }
    });
    return result;
}

// The keyboard's straight key (`[`), each press and release posted to the
// window from another thread as the display server's events arrive: the
// post to the first attack sample, and to the first sample of the fade and
// the first after it. The GUI thread takes each event, so its wake-up is in
// these figures; the display server's own delivery is not, nor in the
// reference's.
Latencies KeyboardThroughWindow(WindowBench& bench, const SampleTimes& times,
                                std::span<const Press> presses) {
    audio::ToneScheduler& mixer = bench.Tones;
    QWidget* box = bench.Window().logText;
    // A key event names the keyboard it came from, made on first use: made
    // here, on the thread that owns the application, not on the driver's.
    QInputDevice::primaryKeyboard();
    const std::int64_t originNs = timing::SteadyNowNs();
    auto post = [&](QEvent::Type type) {
        const std::int64_t atNs = timing::SteadyNowNs();
        auto* event =
            new QKeyEvent(type, Qt::Key_BracketLeft, Qt::NoModifier, 0, 0, 0, QStringLiteral("["));
        event->setTimestamp(static_cast<quint64>((atNs - originNs) / 1'000'000));
        QCoreApplication::postEvent(box, event);
        return atNs;
    };
    Latencies result;
    DriveBesideTheWindow(bench, [&] {
        for (const Press& press : presses) {
            if (mixer.IsShutDown())
                break;
            ++result.presses;
            const MeasuredEdge down = MakeEdge([&] { return post(QEvent::KeyPress); },
                                               [&] { return mixer.LatestStart(); });
            TakeDown(result, times, down.sample, down.atNs);
            std::this_thread::sleep_for(press.hold);

            const MeasuredEdge up = MakeEdge([&] { return post(QEvent::KeyRelease); },
                                             [&] { return mixer.LatestRelease(); });
            TakeUp(result, times, mixer, up.sample, up.atNs);
            std::this_thread::sleep_for(press.gap);
        }
    });
    return result;
}

// Gates the reference's sine with each press: flip(on) makes the edge and
// answers when it was made; the edge's time to the output time of the first
// buffer after it.
template <class Flip>
Latencies GatePresses(reference::GatedSine& tone, std::span<const Press> presses, Flip flip) {
    Latencies result;
    for (const Press& press : presses) {
        // A stream whose callbacks have stopped takes no more flips.
        if (result.down.missed + result.up.missed >= 3)
            break;
        ++result.presses;
        auto take = [&](Edges& edges, bool on) {
            const std::int64_t before = tone.Edges();
            const std::int64_t atNs = flip(on);
            if (AwaitChange([&] { return tone.Edges(); }, before))
                edges.Add(Ms(tone.EdgeNs() - atNs), tone.EdgeJumpNs());
            else
                ++edges.missed;
        };
        take(result.down, true);
        std::this_thread::sleep_for(press.hold);
        take(result.up, false);
        std::this_thread::sleep_for(press.gap);
    }
    return result;
}

// The floor: the measuring thread turns the flag itself, so no thread waits
// for anything between the edge and the stream.
Latencies FlagFlips(reference::GatedSine& tone, std::span<const Press> presses) {
    return GatePresses(tone, presses, [&](bool on) {
        const std::int64_t atNs = timing::SteadyNowNs();
        tone.On.store(on, std::memory_order_release);
        return atNs;
    });
}

// The minimal program a serial key's sidetone is held against: a thread of
// its own waits for a change of the same line, through the same port, and
// turns the flag to the level it reads then; nothing else between.
Latencies LineFlips(reference::GatedSine& tone, testing_support::FakeSerialPorts& serial,
                    std::span<const Press> presses) {
    std::error_code why;
    const std::unique_ptr<key::SerialLine> line = serial.Open(kPort, why);
    if (!line || !line->ApplyLineSettings()) {
        std::printf("the reference could not open the port: %s\n", why.message().c_str());
        return {};
    }
    std::thread waiter([&] {
        while (line->WaitLinesChange(key::kDsr))
            tone.On.store(line->Dsr(), std::memory_order_release);
    });
    const Latencies result = GatePresses(tone, presses, [&](bool on) {
        serial.AwaitChangesTaken(kPort);
        const std::int64_t atNs = timing::SteadyNowNs();
        serial.SetDsr(kPort, on);
        return atNs;
    });
    line->Close(); // ends the wait
    waiter.join();
    return result;
}

// The minimal program the keyboard's sidetone is held against: a bare
// window whose key events turn the flag, taken on the GUI thread as ours
// are, and its events posted alike.
class GateWindow final : public QWidget {
public:
    explicit GateWindow(reference::GatedSine& tone) : tone_(tone) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat())
            tone_.On.store(true, std::memory_order_release);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat())
            tone_.On.store(false, std::memory_order_release);
    }

private:
    reference::GatedSine& tone_;
};

Latencies WindowFlips(reference::GatedSine& tone, WindowBench& bench,
                      std::span<const Press> presses) {
    GateWindow window(tone);
    Latencies result;
    DriveBesideTheWindow(bench, [&] {
        result = GatePresses(tone, presses, [&](bool on) {
            const std::int64_t atNs = timing::SteadyNowNs();
            QCoreApplication::postEvent(
                &window, new QKeyEvent(on ? QEvent::KeyPress : QEvent::KeyRelease,
                                       Qt::Key_BracketLeft, Qt::NoModifier, QStringLiteral("[")));
            return atNs;
        });
    });
    return result;
}

// A new stream, through a sound server above all, may be held back a while
// before it runs at its pace.
template <class Rendered> void Settle(Rendered rendered, std::int64_t enough) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (rendered() < enough && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(500ms);
}

struct Quantiles {
    double p50 = NAN, p99 = NAN, max = NAN, min = NAN;
};

Quantiles QuantilesOf(std::vector<double> ms) {
    if (ms.empty())
        return {};
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) {
        return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
    };
    return {at(0.5), at(0.99), ms.back(), ms.front()};
}

void Report(const char* label, const std::vector<double>& ms, int missed = 0) {
    const Quantiles q = QuantilesOf(ms);
    std::printf("  %-44s n=%zu  p50=%6.2f  p99=%6.2f  max=%6.2f  min=%6.2f ms", label, ms.size(),
                q.p50, q.p99, q.max, q.min);
    if (missed > 0)
        std::printf("  (%d without a sample)", missed);
    std::printf("\n");
}

// Over every edge, and where a stall of the server caught some, how many
// and the p99 over the rest.
void Report(const char* label, const Edges& edges) {
    Report(label, edges.all, edges.missed);
    if (pressTrace != nullptr)
        for (std::size_t press = 0; press < edges.all.size(); ++press)
            std::fprintf(pressTrace, "%s\t%zu\t%.3f\t%.3f\n", label, press, edges.all[press],
                         edges.jumps[press]);
    if (edges.Stalled() > 0)
        std::printf("  %-44s %d caught by a stall of the server; without them p99=%6.2f ms\n", "",
                    edges.Stalled(), QuantilesOf(edges.steady).p99);
}

// The references, all on one stream, one after the other.
struct References {
    Latencies line, window, floor;
    std::vector<double> wake; // the machine's sleep lateness meanwhile

    void Append(const References& more) {
        line.Append(more.line);
        window.Append(more.window);
        floor.Append(more.floor);
        ::Append(wake, more.wake);
    }
};

References RunReferences(reference::GatedSine& tone, WindowBench& bench,
                         std::span<const Press> presses) {
    WakeLateness machine;
    References runs;
    runs.line = LineFlips(tone, bench.Serial, presses);
    runs.window = WindowFlips(tone, bench, presses);
    runs.floor = FlagFlips(tone, presses);
    runs.wake = machine.Stop();
    return runs;
}

// Ours over the reference at the median of every edge and at the p99 of
// those no stall of the server caught (how many it caught on each side
// beside), key-down and, where ours timed it, key-up.
void Ratios(const char* label, const Latencies& ours, const Latencies& reference) {
    auto ratio = [](const Edges& mine, const Edges& theirs) {
        std::printf("p50 %.2f, p99 %.2f", QuantilesOf(mine.all).p50 / QuantilesOf(theirs.all).p50,
                    QuantilesOf(mine.steady).p99 / QuantilesOf(theirs.steady).p99);
        if (mine.Stalled() + theirs.Stalled() > 0)
            std::printf(" (stalled: %d and %d)", mine.Stalled(), theirs.Stalled());
    };
    std::printf("  %-28s key-down ", label);
    ratio(ours.down, reference.down);
    if (!ours.up.all.empty()) {
        std::printf("; key-up ");
        ratio(ours.up, reference.up);
    }
    std::printf("\n");
}

// Our last sound after a key-up (the fade over, the upsampler's delay in)
// against the reference's first silent sample.
void LastSound(const char* label, const Latencies& ours, const Latencies& reference,
               double filterMs) {
    const double p50 = QuantilesOf(ours.upSilent.all).p50 - QuantilesOf(reference.up.all).p50;
    const double p99 = QuantilesOf(ours.upSilent.steady).p99 - QuantilesOf(reference.up.steady).p99;
    std::printf("  %-28s last sound after the reference's: p50 %+.2f ms, p99 %+.2f ms\n", label,
                p50 + filterMs, p99 + filterMs);
}

double PercentOfCore(double cpuSeconds, double seconds) {
    return 100.0 * cpuSeconds / seconds;
}

// Runs the window's events for a while; the process's share of one core.
double CpuShareOfEvents(QApplication& application, std::chrono::milliseconds span) {
    const double before = ProcessCpuSeconds();
    const std::int64_t began = timing::SteadyNowNs();
    QTimer::singleShot(span, &application, [] { QCoreApplication::exit(0); });
    application.exec();
    return PercentOfCore(ProcessCpuSeconds() - before, (timing::SteadyNowNs() - began) / 1e9);
}

// Counts the renders of our output and the mix samples they cover: how
// long the buffers are that the stream asks for.
class RenderCount final : public audio::RenderHook {
public:
    void Rendering(std::int64_t, int count, audio::RenderHookTones&) override {
        renders_.fetch_add(1, std::memory_order_relaxed);
        samples_.fetch_add(count, std::memory_order_relaxed);
    }
    std::int64_t Renders() const { return renders_.load(std::memory_order_relaxed); }
    std::int64_t Samples() const { return samples_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> renders_{0}, samples_{0};
};

// The mixer and upsampler alone on a paced output of their own, with `held`
// held tones; the time they take as a share of one core.
double MixerShare(int held) {
    timing::SteadyClock clock;
    audio::ToneScheduler mixer(tone::Shape(), clock);
    audio::PacedOutput output(mixer);
    std::this_thread::sleep_for(200ms);
    std::vector<audio::ToneId> tones;
    for (int i = 0; i < held; ++i)
        tones.push_back(
            mixer.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld));
    while (mixer.ActiveTones() < held)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(100ms);
    const std::int64_t renderBefore = output.RenderNs();
    const std::int64_t began = timing::SteadyNowNs();
    std::this_thread::sleep_for(kCpuSpan);
    const double share = 100.0 * static_cast<double>(output.RenderNs() - renderBefore) /
                         static_cast<double>(timing::SteadyNowNs() - began);
    for (const audio::ToneId tone : tones)
        mixer.Stop(tone);
    while (mixer.HasWork())
        std::this_thread::sleep_for(1ms);
    output.Stop();
    mixer.Shutdown();
    return share;
}

// Our three sources, each over the same presses, on an output opened for
// them alone; added to what earlier blocks measured.
struct Ours {
    Latencies straight, paddle, keyboard;
    std::vector<double> wake; // the machine's sleep lateness meanwhile
    std::uint64_t late = 0, refused = 0;
    bool lost = false;
};

void RunOurs(WindowBench& bench, const audio::AudioOutput& output, std::span<const Press> presses,
             Ours& into) {
    audio::ToneScheduler& mixer = bench.Tones;
    ui::MainWindow& window = bench.Window();
    const std::uint64_t lateBefore = mixer.LateStarts();
    const std::uint64_t refusedBefore = mixer.RefusedTones();
    WakeLateness machine;
    const SampleTimes times(mixer, output.Times());
    auto record = [&](const recording::KeySetup& setup, auto measure, Latencies& result) {
        window.KeyChoice()->Show(setup);
        window.openPortAction->trigger();
        if (setup.source != key::KeySource::Keyboard)
            bench.Serial.AwaitWaiter(kPort);
        result.Append(measure(bench, times, presses));
        window.closePortAction->trigger();
    };
    record({key::KeySource::SerialKey, {.mode = keyer::Mode::Straight}}, KeyThroughWindow,
           into.straight);
    // The dit paddle through the keyer at 60 WPM: each press one 20 ms dit.
    record({key::KeySource::SerialPaddle, {.mode = keyer::Mode::IambicA, .wpm = 60}},
           PaddleThroughWindow, into.paddle);
    record({key::KeySource::Keyboard, {.mode = keyer::Mode::Straight}}, KeyboardThroughWindow,
           into.keyboard);
    while (mixer.HasWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Append(into.wake, machine.Stop());
    into.late += mixer.LateStarts() - lateBefore;
    into.refused += mixer.RefusedTones() - refusedBefore;
    into.lost = into.lost || !output.Running();
}

// Our output as the program opens it, or the paced stand-in.
std::unique_ptr<audio::AudioOutput> OpenOurs(bool device, audio::ToneScheduler& mixer) {
    if (device)
        return audio::OpenDefaultOutput(mixer);
    return std::make_unique<audio::PacedOutput>(mixer, kPacedRate / tone::kMixRate, kPacedFrames);
}

// Once the output runs: the mix clock ran on the steady clock before it.
void SettleOurs(audio::ToneScheduler& mixer) {
    const std::int64_t renderedAtOpen = mixer.RenderedSamples();
    Settle([&] { return mixer.RenderedSamples() - renderedAtOpen; }, 2 * tone::kMixRate);
}

// What the reference's streams were, over every block.
struct ReferenceStreams {
    double rate = 0, suggested = 0, reported = 0;
    std::int64_t smallest = INT64_MAX, largest = 0, frames = 0, buffers = 0;

    void Add(const reference::GatedSine& sine) {
        smallest = std::min(smallest, sine.Smallest());
        largest = std::max(largest, sine.Largest());
        frames += sine.Frames();
        buffers += sine.Buffers();
    }
};

// The references over the same presses, on a stream opened for them alone.
bool RunReference(bool device, WindowBench& bench, std::span<const Press> presses, References& into,
                  ReferenceStreams& streams) {
    auto run = [&](reference::GatedSine& sine, double rate) {
        Settle([&] { return sine.Frames(); }, 2 * static_cast<std::int64_t>(rate));
        into.Append(RunReferences(sine, bench, presses));
        streams.Add(sine);
    };
    if (!device) {
        reference::PacedReference stream(kPacedRate, kPacedFrames);
        run(stream.Sine(), kPacedRate);
        return true;
    }
    reference::DeviceReference stream;
    if (!stream.Open())
        return false;
    streams.rate = stream.Rate();
    streams.suggested = stream.SuggestedLatency();
    streams.reported = stream.StreamLatency();
    run(stream.Sine(), stream.Rate());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool device = argc > 1 && std::strcmp(argv[1], "device") == 0;
    for (int arg = 1; arg + 1 < argc; ++arg)
        if (std::strcmp(argv[arg], "--presses") == 0 &&
            (pressTrace = std::fopen(argv[arg + 1], "w")) == nullptr) {
            std::perror(argv[arg + 1]);
            return 2;
        }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, into a file too
    WindowBench bench(argc, argv);
    audio::ToneScheduler& mixer = bench.Tones;
    std::unique_ptr<audio::AudioOutput> output = OpenOurs(device, mixer);
    if (!output->Running()) {
        std::printf("no output device\n");
        return 1;
    }
    auto* paced = dynamic_cast<audio::PacedOutput*>(output.get());
    const std::int64_t filterNs = output->OutputLatencyNs();
    std::printf("%s output; a sample is out at the time the mixer gives for it, and leaves the "
                "upsampler %.2f ms later (the reference has none)\n",
                device ? "device" : "paced", Ms(filterNs));
    const std::int64_t renderedAtOpen = mixer.RenderedSamples();
    const std::int64_t settleBegan = timing::SteadyNowNs();
    SettleOurs(mixer);
    std::printf("the output rendered %.2f s of mix in its first %.2f s\n",
                static_cast<double>(mixer.RenderedSamples() - renderedAtOpen) / tone::kMixRate,
                (timing::SteadyNowNs() - settleBegan) / 1e9);

    ui::MainWindow& window = bench.Window();
    auto renderShare = [&](std::int64_t renderBefore, double seconds) {
        if (paced != nullptr)
            std::printf(" (mixer and upsampler: %.3f%%)",
                        100.0 * static_cast<double>(paced->RenderNs() - renderBefore) / 1e9 /
                            seconds);
        std::printf("\n");
    };
    const double spanSeconds = std::chrono::duration<double>(kCpuSpan).count();

    std::printf("processor time over %.0f s each, %% of one core:\n", spanSeconds);
    std::int64_t renderBefore = paced != nullptr ? paced->RenderNs() : 0;
    RenderCount renders;
    const bool counting = mixer.AttachHook(&renders);
    std::printf("  idle, window and output running:       %6.2f%%",
                CpuShareOfEvents(bench.Application, kCpuSpan));
    renderShare(renderBefore, spanSeconds);
    if (counting) {
        mixer.DetachHook();
        const double perRender = static_cast<double>(renders.Samples()) /
                                 static_cast<double>(std::max<std::int64_t>(1, renders.Renders()));
        std::printf("  (our output meanwhile: %.0f renders a second of %.1f mix samples on "
                    "average)\n",
                    static_cast<double>(renders.Renders()) / spanSeconds, perRender);
    }

    bench.Serial.SetDsr(kPort, false);
    window.monitorCheck->setChecked(true);
    window.openPortAction->trigger();
    bench.Serial.AwaitWaiter(kPort);
    renderBefore = paced != nullptr ? paced->RenderNs() : 0;
    std::printf("  recording, key still:                  %6.2f%%",
                CpuShareOfEvents(bench.Application, kCpuSpan));
    renderShare(renderBefore, spanSeconds);

    bench.Serial.SetDsr(kPort, true);
    renderBefore = paced != nullptr ? paced->RenderNs() : 0;
    std::printf("  recording, sidetone held:              %6.2f%%",
                CpuShareOfEvents(bench.Application, kCpuSpan));
    renderShare(renderBefore, spanSeconds);
    const int sounding = mixer.ActiveTones();
    bench.Serial.SetDsr(kPort, false);
    CpuShareOfEvents(bench.Application, 200ms); // the key-up is taken
    if (sounding != 1)
        std::printf("  (tones sounding while the key was held: %d)\n", sounding);
    // The recording ends before its output does, as at the program's exit.
    window.closePortAction->trigger();
    while (mixer.HasWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    output->Stop();
    output.reset();

    // The keyboard's presses reach a window that is active, as a user's is.
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    while (!window.isActiveWindow())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // Ours and the references take the presses by turns, a block at a time,
    // each on a stream open alone (two open at once move both streams'
    // times), so both meet the sound server over the same minutes; which of
    // them goes first alternates.
    const std::vector<Press> presses = RandomPresses();
    Ours ours;
    References reference;
    ReferenceStreams streams;
    int blocks = 0;
    for (std::size_t first = 0; first < presses.size(); first += kBlockPresses, ++blocks) {
        const std::span<const Press> block =
            std::span(presses).subspan(first, std::min(kBlockPresses, presses.size() - first));
        auto runOurs = [&] {
            const std::unique_ptr<audio::AudioOutput> blockOutput = OpenOurs(device, mixer);
            if (!blockOutput->Running()) {
                ours.lost = true;
                return;
            }
            SettleOurs(mixer);
            RunOurs(bench, *blockOutput, block, ours);
            blockOutput->Stop();
        };
        auto runReference = [&] {
            if (!RunReference(device, bench, block, reference, streams))
                std::printf("the reference stream did not open\n");
        };
        if (blocks % 2 == 0) {
            runOurs();
            runReference();
        } else {
            runReference();
            runOurs();
        }
    }

    std::printf("%d presses, holds 30-250 ms, gaps 30-300 ms, in %d blocks taken by turns; a "
                "stall: the stream's own time running over %lld ms ahead of its buffers between "
                "the edge and its sample:\n",
                kPresses, blocks, static_cast<long long>(kStall.count()));
    if (ours.lost)
        std::printf("  our output was lost\n");
    const Latencies& straight = ours.straight;
    Report("ours: key-down edge to first attack sample", straight.down);
    Report("  of it, edge to the watcher reading it", straight.downHandled);
    Report("  of it, from there to the sample", straight.downOut);
    Report("ours: key-up edge to first fade sample", straight.up);
    Report("  of it, edge to the watcher reading it", straight.upHandled);
    Report("  of it, from there to the sample", straight.upOut);
    Report("ours: key-up edge to first silent sample", straight.upSilent);
    Report("ours, paddle: dit edge to its element's first sample", ours.paddle.down);
    Report("  of it, edge to the watcher reading it", ours.paddle.downHandled);
    Report("  of it, from there to the sample", ours.paddle.downOut);
    Report("ours, keyboard: key-down event posted to first attack sample", ours.keyboard.down);
    Report("ours, keyboard: key-up event posted to first fade sample", ours.keyboard.up);
    Report("ours, keyboard: key-up event posted to first silent sample", ours.keyboard.upSilent);
    std::vector<double> loopErrors = straight.loopErrors;
    Append(loopErrors, ours.paddle.loopErrors);
    Append(loopErrors, ours.keyboard.loopErrors);
    Report("our loop's time of those samples, minus the stream's", loopErrors);
    Report("machine: 1-20 ms sleep lateness meanwhile", ours.wake);
    std::printf("  late starts: %llu, refused: %llu\n", static_cast<unsigned long long>(ours.late),
                static_cast<unsigned long long>(ours.refused));

    if (device)
        std::printf("reference: a bare PortAudio stream of its own, %.0f Hz, suggested latency "
                    "%.2f ms (the device's default low), reported %.2f ms; buffers left to "
                    "PortAudio: %lld to %lld frames, %.1f on average\n",
                    streams.rate, streams.suggested * 1e3, streams.reported * 1e3,
                    static_cast<long long>(streams.smallest),
                    static_cast<long long>(streams.largest),
                    static_cast<double>(streams.frames) /
                        static_cast<double>(std::max<std::int64_t>(1, streams.buffers)));
    else
        std::printf("reference: a bare sine on a thread of its own filling %d-frame buffers at %d "
                    "Hz, each stamped with its scheduled time, as the paced output paces ours\n",
                    kPacedFrames, kPacedRate);
    for (const Latencies* run : {&reference.line, &reference.window, &reference.floor})
        if (run->presses < kPresses)
            std::printf("  the reference stream stopped taking flips: %d presses of %d\n",
                        run->presses, kPresses);
    Report("reference, waiting for the line: edge to first sine sample", reference.line.down);
    Report("  edge to first silent sample", reference.line.up);
    Report("reference, bare window: key event posted to first sine sample", reference.window.down);
    Report("  key event posted to first silent sample", reference.window.up);
    Report("floor, flag turned by the measuring thread: to first sine sample",
           reference.floor.down);
    Report("  to first silent sample", reference.floor.up);
    Report("machine: 1-20 ms sleep lateness meanwhile", reference.wake);

    const double filterMs = Ms(filterNs);
    std::printf("ours / reference (the serial sources against the program waiting for the line, "
                "the keyboard against the bare window; p99 over the presses no stall caught):\n");
    Ratios("straight key", straight, reference.line);
    LastSound("straight key", straight, reference.line, filterMs);
    Ratios("paddle through the keyer", ours.paddle, reference.line);
    Ratios("keyboard", ours.keyboard, reference.window);
    LastSound("keyboard", ours.keyboard, reference.window, filterMs);
    const Quantiles straightDown = QuantilesOf(straight.down.steady);
    const Quantiles paddleDown = QuantilesOf(ours.paddle.down.steady);
    std::printf("  paddle against the straight key: key-down p50 %+.2f ms, p99 %+.2f ms\n",
                paddleDown.p50 - straightDown.p50, paddleDown.p99 - straightDown.p99);
    std::printf("ours / floor (no thread waits between the edge and the stream):\n");
    Ratios("straight key", straight, reference.floor);
    Latencies fromRead;
    fromRead.down.all = fromRead.down.steady = straight.downOut;
    fromRead.up.all = fromRead.up.steady = straight.upOut;
    Ratios("  from the watcher's read", fromRead, reference.floor);
    Ratios("paddle through the keyer", ours.paddle, reference.floor);
    Ratios("keyboard", ours.keyboard, reference.floor);
    std::printf("the same with the upsampler's %.2f ms in ours: ", filterMs);
    const Quantiles floorDown = QuantilesOf(reference.floor.down.steady);
    std::printf("straight key key-down p50 %.2f, p99 %.2f\n",
                (straightDown.p50 + filterMs) / floorDown.p50,
                (straightDown.p99 + filterMs) / floorDown.p99);

    std::printf("mixer and upsampler alone (paced output, 48 kHz), %.0f s each:\n", spanSeconds);
    std::printf("  one held tone:   %.3f%% of one core\n", MixerShare(1));
    std::printf("  32 held tones:   %.3f%% of one core\n", MixerShare(32));
    mixer.Shutdown();
    if (pressTrace != nullptr && std::fclose(pressTrace) != 0) {
        std::perror("--presses");
        return 2;
    }
    return 0;
}
