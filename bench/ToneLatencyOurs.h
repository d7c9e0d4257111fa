// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// bench_tone_latency: our three key sources (the straight key, the paddle
// through the keyer, the keyboard) pressed through the real window, each
// press timed to the sample its tone starts or ends at.
#include "ToneLatencyEdges.h"
#include "ToneLatencyProbes.h"
#include "WindowBench.h"
#include "audio/AudioOutput.h"
#include "audio/PacedOutput.h"
#include "timing/Clock.h"
#include "tone/Rates.h"
#include "ui/KeyMenu.h"

#include <QAction>
#include <QApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <memory>
#include <optional>
#include <span>
#include <thread>

namespace tone_latency {

using namespace std::chrono_literals;

// One press's latency into result: the edge at edgeNs to the first sample of
// its tone (none: missed), split at the watcher's read when there is one.
inline void TakeDown(Latencies& result, const SampleTimes& times, std::optional<std::int64_t> start,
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
inline void TakeUp(Latencies& result, const SampleTimes& times, const audio::ToneScheduler& mixer,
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
inline MeasuredEdge SetLine(testing_support::FakeSerialPorts& serial, bool level, Latest latest) {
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
inline Latencies KeyThroughWindow(WindowBench& bench, const SampleTimes& times,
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
inline Latencies PaddleThroughWindow(WindowBench& bench, const SampleTimes& times,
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
inline Latencies KeyboardThroughWindow(WindowBench& bench, const SampleTimes& times,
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

// Our three sources, each over the same presses, on an output opened for
// them alone; added to what earlier blocks measured.
struct Ours {
    Latencies straight, paddle, keyboard;
    std::vector<double> wake; // the machine's sleep lateness meanwhile
    std::uint64_t late = 0, refused = 0;
    bool lost = false;
};

inline void RunOurs(WindowBench& bench, const audio::AudioOutput& output,
                    std::span<const Press> presses, Ours& into) {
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
inline std::unique_ptr<audio::AudioOutput> OpenOurs(bool device, audio::ToneScheduler& mixer) {
    if (device)
        return audio::OpenDefaultOutput(mixer);
    return std::make_unique<audio::PacedOutput>(mixer, kPacedRate / tone::kMixRate, kPacedFrames);
}

// Once the output runs: the mix clock ran on the steady clock before it.
inline void SettleOurs(audio::ToneScheduler& mixer) {
    const std::int64_t renderedAtOpen = mixer.RenderedSamples();
    Settle([&] { return mixer.RenderedSamples() - renderedAtOpen; }, 2 * tone::kMixRate);
}

} // namespace tone_latency
