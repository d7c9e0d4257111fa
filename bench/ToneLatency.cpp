// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Sidetone figures, through the real window recording with the monitor on:
// - key-down edge to the first attack sample out, and key-up edge to the
//   first sample of its fade out (the time the stream gives for the buffer
//   that holds the sample, as the reference is timed; the upsampler's delay
//   comes after it, and is shown apart), over randomly
//   timed presses of the in-process port's DSR line; each split where the
//   key watcher reads the changed line;
// - the same against the floor a minimal program sets, built on its own: a
//   sine of its own that starts when a flag turns on and stops when it
//   turns off, timed from the output time of its first buffer after the
//   flip;
// - how late a plain sleep wakes meanwhile: on a virtual machine every
//   thread hop may pay that, and the reference has none;
// - processor time of the program idle, recording with the key still, and
//   recording with a held sidetone; and of the mixer and upsampler alone
//   with one and with 32 held tones.
//
// "bench_tone_latency" measures on the paced output (everything but the
// sound card) against a bare sine paced alike; "bench_tone_latency device"
// on the real default output, the reference then a bare PortAudio stream as
// a minimal program opens one (the device's rate and default low latency,
// buffers left to PortAudio), after the program's is closed.
#include "Figures.h"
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

#include <portaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kPort = 1;
constexpr int kPresses = 300;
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

struct Latencies {
    std::vector<double> down, up; // ms
    int missedDown = 0, missedUp = 0;
    // Ours only, split where the key watcher reads the changed line.
    std::vector<double> downHandled, downOut, upHandled, upOut;
    // Ours only: key-up to the first sample after the fade, the tone's last
    // sound.
    std::vector<double> upSilent;
    // The loop's time of each measured sample minus the stream's.
    std::vector<double> loopErrors;
    int presses = 0;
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
        ++result.missedDown;
        return;
    }
    const std::int64_t outNs = times.Of(*start, &result.loopErrors);
    result.down.push_back(Ms(outNs - edgeNs));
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
        ++result.missedUp;
        return;
    }
    const std::int64_t outNs = times.Of(*release, &result.loopErrors);
    result.up.push_back(Ms(outNs - edgeNs));
    result.upSilent.push_back(Ms(times.Of(*release + audio::ToneScheduler::kFadeSamples) - edgeNs));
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

// Presses the key of the window's recording, from a thread of its own while
// the GUI thread runs the window's events. The key watcher reads the line
// right after its wait returns and hands the change to the sidetone at
// once: the read, stamped on the watcher's thread, splits the path into the
// wake-up of the watcher and what follows.
Latencies KeyThroughWindow(WindowBench& bench, const SampleTimes& times,
                           const std::vector<Press>& presses) {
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
            serial.AwaitChangesTaken(kPort);
            const std::int64_t startBefore = mixer.LatestStart();
            const std::int64_t downNs = timing::SteadyNowNs();
            serial.SetDsr(kPort, true);
            const auto start = AwaitChange([&] { return mixer.LatestStart(); }, startBefore);
            TakeDown(result, times, start, downNs, reads.After(downNs));
            std::this_thread::sleep_for(press.hold);

            serial.AwaitChangesTaken(kPort);
            const std::int64_t releaseBefore = mixer.LatestRelease();
            const std::int64_t upNs = timing::SteadyNowNs();
            serial.SetDsr(kPort, false);
            const auto release = AwaitChange([&] { return mixer.LatestRelease(); }, releaseBefore);
            TakeUp(result, times, mixer, release, upNs, reads.After(upNs));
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
                              const std::vector<Press>& presses) {
    audio::ToneScheduler& mixer = bench.Tones;
    testing_support::FakeSerialPorts& serial = bench.Serial;
    const WatcherReads reads(serial);
    Latencies result;
    DriveBesideTheWindow(bench, [&] {
        for (const Press& press : presses) {
            if (mixer.IsShutDown())
                break;
            ++result.presses;
            serial.AwaitChangesTaken(kPort);
            const std::int64_t startBefore = mixer.LatestStart();
            const std::int64_t downNs = timing::SteadyNowNs();
            serial.SetDsr(kPort, true);
            const auto start = AwaitChange([&] { return mixer.LatestStart(); }, startBefore);
            const auto read = reads.After(downNs);
            serial.AwaitChangesTaken(kPort);
            serial.SetDsr(kPort, false);
            TakeDown(result, times, start, downNs, read);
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
                                const std::vector<Press>& presses) {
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
            const std::int64_t startBefore = mixer.LatestStart();
            const std::int64_t downNs = post(QEvent::KeyPress);
            TakeDown(result, times, AwaitChange([&] { return mixer.LatestStart(); }, startBefore),
                     downNs);
            std::this_thread::sleep_for(press.hold);

            const std::int64_t releaseBefore = mixer.LatestRelease();
            const std::int64_t upNs = post(QEvent::KeyRelease);
            TakeUp(result, times, mixer,
                   AwaitChange([&] { return mixer.LatestRelease(); }, releaseBefore), upNs);
            std::this_thread::sleep_for(press.gap);
        }
    });
    return result;
}

// The minimal program the sidetone is held against: a sine of its own, cut
// from a table of whole cycles, that starts (at phase 0) with the first
// buffer filled after a flag turns on and stops with the first buffer after
// it turns off. The edge is the output time of that buffer's first frame.
class GatedSine {
public:
    explicit GatedSine(int rate) {
        // The fewest frames that hold whole cycles at this rate.
        const int cycles = kToneHz / std::gcd(rate, kToneHz);
        const int frames = rate / std::gcd(rate, kToneHz);
        table_.resize(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            table_[static_cast<std::size_t>(i)] =
                static_cast<float>(kLevel * std::sin(2 * std::numbers::pi * cycles * i / frames));
    }

    // Real-time safe.
    void Fill(float* out, unsigned long frames, std::int64_t firstFrameNs) {
        const bool on = On.load(std::memory_order_acquire);
        if (on != sounding_) {
            sounding_ = on;
            phase_ = 0;
            edgeNs_.store(firstFrameNs, std::memory_order_relaxed);
            edges_.fetch_add(1, std::memory_order_release);
        }
        for (unsigned long i = 0; i < frames; ++i) {
            out[i] = sounding_ ? table_[phase_] : 0.0f;
            phase_ = phase_ + 1 == table_.size() ? 0 : phase_ + 1;
        }
        const auto count = static_cast<std::int64_t>(frames);
        buffers_.fetch_add(1, std::memory_order_relaxed);
        frames_.fetch_add(count, std::memory_order_relaxed);
        if (count < smallest_.load(std::memory_order_relaxed))
            smallest_.store(count, std::memory_order_relaxed);
        if (count > largest_.load(std::memory_order_relaxed))
            largest_.store(count, std::memory_order_relaxed);
    }

    // Edges taken, and the output time of the first buffer after the latest.
    std::int64_t Edges() const {
        return static_cast<std::int64_t>(edges_.load(std::memory_order_acquire));
    }
    std::int64_t EdgeNs() const { return edgeNs_.load(std::memory_order_relaxed); }
    std::int64_t Frames() const { return frames_.load(std::memory_order_relaxed); }
    std::int64_t Buffers() const { return buffers_.load(std::memory_order_relaxed); }
    std::int64_t Smallest() const { return smallest_.load(std::memory_order_relaxed); }
    std::int64_t Largest() const { return largest_.load(std::memory_order_relaxed); }

    std::atomic<bool> On{false};

private:
    static constexpr int kToneHz = 800;
    static constexpr double kLevel = 0.25;

    std::vector<float> table_;
    // The filling thread's own.
    bool sounding_ = false;
    std::size_t phase_ = 0;
    std::atomic<std::uint64_t> edges_{0};
    std::atomic<std::int64_t> edgeNs_{0};
    std::atomic<std::int64_t> buffers_{0}, frames_{0};
    std::atomic<std::int64_t> smallest_{INT64_MAX}, largest_{0};
};

// Without a card: a thread fills buffers of the paced output's length at
// the paced output's rate, each stamped with its own scheduled time, as the
// paced output stamps its periods. The floor a stream of that pace sets.
class PacedReference {
public:
    PacedReference() : sine_(kPacedRate) {
        thread_ = std::thread([this] { Run(); });
    }
    ~PacedReference() {
        running_.store(false);
        thread_.join();
    }
    PacedReference(const PacedReference&) = delete;
    PacedReference& operator=(const PacedReference&) = delete;

    GatedSine& Sine() { return sine_; }

private:
    void Run() {
        std::vector<float> buffer(static_cast<std::size_t>(kPacedFrames));
        const auto length =
            std::chrono::nanoseconds(std::int64_t{kPacedFrames} * 1'000'000'000 / kPacedRate);
        auto next = std::chrono::steady_clock::now();
        while (running_.load()) {
            std::this_thread::sleep_until(next);
            const std::int64_t scheduled =
                std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch())
                    .count();
            next += length;
            sine_.Fill(buffer.data(), buffer.size(), scheduled);
        }
    }

    GatedSine sine_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// On the default device, a stream as a minimal program opens one: the
// device's own rate and default low output latency, and buffers of
// whatever size PortAudio finds best. Nothing of the program's own
// settings: this is what the program is held against.
class DeviceReference {
public:
    DeviceReference() = default;
    ~DeviceReference() {
        if (stream_ != nullptr) {
            Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
        if (initialised_)
            Pa_Terminate();
    }
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;

    bool Open() {
        initialised_ = Pa_Initialize() == paNoError;
        if (!initialised_)
            return false;
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        rate_ = info->defaultSampleRate;
        suggestedLatency_ = info->defaultLowOutputLatency;
        sine_ = std::make_unique<GatedSine>(static_cast<int>(rate_));
        PaStreamParameters output{};
        output.device = device;
        output.channelCount = 1;
        output.sampleFormat = paFloat32;
        output.suggestedLatency = suggestedLatency_;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &output, rate_, paFramesPerBufferUnspecified, paNoFlag,
                          &DeviceReference::Callback, this) != paNoError)
            return false;
        stream_ = stream;
        if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream_))
            streamLatency_ = streamInfo->outputLatency;
        return Pa_StartStream(stream_) == paNoError;
    }

    GatedSine& Sine() { return *sine_; }
    double Rate() const { return rate_; }
    double SuggestedLatency() const { return suggestedLatency_; }
    double StreamLatency() const { return streamLatency_; }

private:
    // PortAudio's time of the buffer's first frame at the DAC, as a distance
    // from its own now, laid onto the steady clock.
    static int Callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* self) {
        auto* me = static_cast<DeviceReference*>(self);
        double ahead = time->outputBufferDacTime - time->currentTime;
        if (time->outputBufferDacTime == 0 || ahead < 0 || ahead > 1)
            ahead = me->streamLatency_;
        me->sine_->Fill(static_cast<float*>(output), frames,
                        timing::SteadyNowNs() + static_cast<std::int64_t>(ahead * 1e9));
        return paContinue;
    }

    bool initialised_ = false;
    std::unique_ptr<GatedSine> sine_;
    PaStream* stream_ = nullptr;
    double rate_ = 0, suggestedLatency_ = 0, streamLatency_ = 0;
};

Latencies FlagFlips(GatedSine& tone, const std::vector<Press>& presses) {
    Latencies result;
    for (const Press& press : presses) {
        // A stream whose callbacks have stopped takes no more flips.
        if (result.missedDown + result.missedUp >= 3)
            break;
        ++result.presses;
        const std::int64_t before = tone.Edges();
        const std::int64_t downNs = timing::SteadyNowNs();
        tone.On.store(true, std::memory_order_release);
        if (AwaitChange([&] { return tone.Edges(); }, before))
            result.down.push_back(Ms(tone.EdgeNs() - downNs));
        else
            ++result.missedDown;
        std::this_thread::sleep_for(press.hold);

        const std::int64_t beforeUp = tone.Edges();
        const std::int64_t upNs = timing::SteadyNowNs();
        tone.On.store(false, std::memory_order_release);
        if (AwaitChange([&] { return tone.Edges(); }, beforeUp))
            result.up.push_back(Ms(tone.EdgeNs() - upNs));
        else
            ++result.missedUp;
        std::this_thread::sleep_for(press.gap);
    }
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

void Report(const char* label, const std::vector<double>& ms, int missed) {
    const Quantiles q = QuantilesOf(ms);
    std::printf("  %-44s n=%zu  p50=%6.2f  p99=%6.2f  max=%6.2f  min=%6.2f ms", label, ms.size(),
                q.p50, q.p99, q.max, q.min);
    if (missed > 0)
        std::printf("  (%d without a sample)", missed);
    std::printf("\n");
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

} // namespace

int main(int argc, char** argv) {
    const bool device = argc > 1 && std::strcmp(argv[1], "device") == 0;
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, into a file too
    WindowBench bench(argc, argv);
    audio::ToneScheduler& mixer = bench.Tones;
    std::unique_ptr<audio::AudioOutput> output;
    audio::PacedOutput* paced = nullptr;
    if (device) {
        output = audio::OpenDefaultOutput(mixer);
        if (!output->Running()) {
            std::printf("no output device\n");
            return 1;
        }
    } else {
        auto standIn = std::make_unique<audio::PacedOutput>(
            mixer, kPacedRate / audio::ToneScheduler::kRate, kPacedFrames);
        paced = standIn.get();
        output = std::move(standIn);
    }
    const std::int64_t filterNs = output->OutputLatencyNs();
    std::printf("%s output; a sample is out at the time the mixer gives for it, and leaves the "
                "upsampler %.2f ms later (the reference has none)\n",
                device ? "device" : "paced", Ms(filterNs));
    // The mix clock ran on the steady clock before the output opened.
    const std::int64_t renderedAtOpen = mixer.RenderedSamples();
    const std::int64_t settleBegan = timing::SteadyNowNs();
    Settle([&] { return mixer.RenderedSamples() - renderedAtOpen; },
           2 * audio::ToneScheduler::kRate);
    std::printf("the output rendered %.2f s of mix in its first %.2f s\n",
                static_cast<double>(mixer.RenderedSamples() - renderedAtOpen) /
                    audio::ToneScheduler::kRate,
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

    const std::vector<Press> presses = RandomPresses();
    const std::uint64_t lateBefore = mixer.LateStarts();
    const std::uint64_t refusedBefore = mixer.RefusedTones();
    WakeLateness oursMachine;
    const SampleTimes times(mixer, output->Times());
    const Latencies ours = KeyThroughWindow(bench, times, presses);
    const std::vector<double> oursWake = oursMachine.Stop();
    const std::uint64_t late = mixer.LateStarts() - lateBefore;
    const std::uint64_t refused = mixer.RefusedTones() - refusedBefore;
    window.closePortAction->trigger();
    // The same presses on a paddle's dit contact, through the keyer.
    window.KeyChoice()->Show(
        {key::KeySource::SerialPaddle, {.mode = keyer::Mode::IambicA, .wpm = 60}});
    window.openPortAction->trigger();
    bench.Serial.AwaitWaiter(kPort);
    const Latencies paddle = PaddleThroughWindow(bench, times, presses);
    window.closePortAction->trigger();
    // The same presses on the keyboard, with the window active as a user's is.
    window.KeyChoice()->Show({key::KeySource::Keyboard, {.mode = keyer::Mode::Straight}});
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    while (!window.isActiveWindow())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    window.openPortAction->trigger();
    const Latencies keyboard = KeyboardThroughWindow(bench, times, presses);
    window.closePortAction->trigger();
    while (mixer.HasWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool outputLost = !output->Running();
    output->Stop();
    output.reset();

    std::printf("%d presses, holds 30-250 ms, gaps 30-300 ms:\n", kPresses);
    if (outputLost)
        std::printf("  our output was lost after %d presses\n", ours.presses);
    Report("ours: key-down edge to first attack sample", ours.down, ours.missedDown);
    Report("  of it, edge to the watcher reading it", ours.downHandled, 0);
    Report("  of it, from there to the sample", ours.downOut, 0);
    Report("ours: key-up edge to first fade sample", ours.up, ours.missedUp);
    Report("  of it, edge to the watcher reading it", ours.upHandled, 0);
    Report("  of it, from there to the sample", ours.upOut, 0);
    Report("ours: key-up edge to first silent sample", ours.upSilent, 0);
    Report("ours, paddle: dit edge to its element's first sample", paddle.down, paddle.missedDown);
    Report("  of it, edge to the watcher reading it", paddle.downHandled, 0);
    Report("  of it, from there to the sample", paddle.downOut, 0);
    Report("ours, keyboard: key-down event posted to first attack sample", keyboard.down,
           keyboard.missedDown);
    Report("ours, keyboard: key-up event posted to first fade sample", keyboard.up,
           keyboard.missedUp);
    Report("ours, keyboard: key-up event posted to first silent sample", keyboard.upSilent, 0);
    std::vector<double> loopErrors = ours.loopErrors;
    for (const Latencies* more : {&paddle, &keyboard})
        loopErrors.insert(loopErrors.end(), more->loopErrors.begin(), more->loopErrors.end());
    Report("our loop's time of those samples, minus the stream's", loopErrors, 0);
    Report("machine: 1-20 ms sleep lateness meanwhile", oursWake, 0);
    std::printf("  late starts: %llu, refused: %llu\n", static_cast<unsigned long long>(late),
                static_cast<unsigned long long>(refused));

    Latencies reference;
    std::vector<double> referenceWake;
    if (device) {
        DeviceReference stream;
        if (!stream.Open()) {
            std::printf("the reference stream did not open\n");
            return 1;
        }
        Settle([&] { return stream.Sine().Frames(); },
               2 * static_cast<std::int64_t>(stream.Rate()));
        WakeLateness machine;
        reference = FlagFlips(stream.Sine(), presses);
        referenceWake = machine.Stop();
        std::printf(
            "reference: a bare PortAudio stream of its own, %.0f Hz, suggested latency %.2f "
            "ms (the device's default low), reported %.2f ms; buffers left to PortAudio: "
            "%lld to %lld frames, %.1f on average\n",
            stream.Rate(), stream.SuggestedLatency() * 1e3, stream.StreamLatency() * 1e3,
            static_cast<long long>(stream.Sine().Smallest()),
            static_cast<long long>(stream.Sine().Largest()),
            static_cast<double>(stream.Sine().Frames()) /
                static_cast<double>(std::max<std::int64_t>(1, stream.Sine().Buffers())));
    } else {
        PacedReference stream;
        Settle([&] { return stream.Sine().Frames(); }, 2 * std::int64_t{kPacedRate});
        WakeLateness machine;
        reference = FlagFlips(stream.Sine(), presses);
        referenceWake = machine.Stop();
        std::printf("reference: a bare sine on a thread of its own filling %d-frame buffers at %d "
                    "Hz, each stamped with its scheduled time, as the paced output paces ours\n",
                    kPacedFrames, kPacedRate);
    }
    if (reference.presses < kPresses)
        std::printf("  the reference stream stopped taking flips after %d presses\n",
                    reference.presses);
    Report("reference: flag on to first sine sample", reference.down, reference.missedDown);
    Report("reference: flag off to first silent sample", reference.up, reference.missedUp);
    Report("machine: 1-20 ms sleep lateness meanwhile", referenceWake, 0);

    const Quantiles oursDown = QuantilesOf(ours.down), refDown = QuantilesOf(reference.down);
    const Quantiles oursUp = QuantilesOf(ours.up), refUp = QuantilesOf(reference.up);
    const Quantiles downOut = QuantilesOf(ours.downOut), upOut = QuantilesOf(ours.upOut);
    std::printf("ours / reference:\n");
    std::printf("  edge on:                key-down p50 %.2f, p99 %.2f; key-up p50 %.2f, p99 "
                "%.2f; key-up tail (p99 ours - p99 reference) %+.2f ms\n",
                oursDown.p50 / refDown.p50, oursDown.p99 / refDown.p99, oursUp.p50 / refUp.p50,
                oursUp.p99 / refUp.p99, oursUp.p99 - refUp.p99);
    std::printf("  watcher's read on:      key-down p50 %.2f, p99 %.2f; key-up p50 %.2f, p99 "
                "%.2f; key-up tail (p99 ours - p99 reference) %+.2f ms\n",
                downOut.p50 / refDown.p50, downOut.p99 / refDown.p99, upOut.p50 / refUp.p50,
                upOut.p99 / refUp.p99, upOut.p99 - refUp.p99);
    const double filterMs = Ms(filterNs);
    std::printf("  edge on, upsampler in:  key-down p50 %.2f, p99 %.2f; key-up p50 %.2f, p99 "
                "%.2f; key-up tail (p99 ours - p99 reference) %+.2f ms\n",
                (oursDown.p50 + filterMs) / refDown.p50, (oursDown.p99 + filterMs) / refDown.p99,
                (oursUp.p50 + filterMs) / refUp.p50, (oursUp.p99 + filterMs) / refUp.p99,
                oursUp.p99 + filterMs - refUp.p99);
    const Quantiles paddleDown = QuantilesOf(paddle.down);
    std::printf("  paddle through the keyer: key-down p50 %.2f, p99 %.2f of the reference; "
                "against the straight key p50 %.2f, p99 %.2f\n",
                paddleDown.p50 / refDown.p50, paddleDown.p99 / refDown.p99,
                paddleDown.p50 / oursDown.p50, paddleDown.p99 / oursDown.p99);
    const Quantiles keyboardDown = QuantilesOf(keyboard.down);
    const Quantiles keyboardUp = QuantilesOf(keyboard.up);
    std::printf("  keyboard:               key-down p50 %.2f, p99 %.2f; key-up p50 %.2f, p99 "
                "%.2f; key-up tail (p99 ours - p99 reference) %+.2f ms\n",
                keyboardDown.p50 / refDown.p50, keyboardDown.p99 / refDown.p99,
                keyboardUp.p50 / refUp.p50, keyboardUp.p99 / refUp.p99, keyboardUp.p99 - refUp.p99);
    const Quantiles keyboardSilent = QuantilesOf(keyboard.upSilent);
    std::printf("  keyboard's last sound (fade over, upsampler in): key-up p50 %+.2f ms, p99 "
                "%+.2f ms\n",
                keyboardSilent.p50 + filterMs - refUp.p50,
                keyboardSilent.p99 + filterMs - refUp.p99);
    const Quantiles oursSilent = QuantilesOf(ours.upSilent);
    std::printf("  last sound (ours: fade over, upsampler in): key-up p50 %+.2f ms, p99 %+.2f "
                "ms\n",
                oursSilent.p50 + filterMs - refUp.p50, oursSilent.p99 + filterMs - refUp.p99);

    std::printf("mixer and upsampler alone (paced output, 48 kHz), %.0f s each:\n", spanSeconds);
    std::printf("  one held tone:   %.3f%% of one core\n", MixerShare(1));
    std::printf("  32 held tones:   %.3f%% of one core\n", MixerShare(32));
    mixer.Shutdown();
    return 0;
}
