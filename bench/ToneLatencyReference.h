// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// bench_tone_latency: the minimal programs ours is held against, over the
// same presses: a thread waiting for the line, a bare window, and the
// floor, the flag turned by the measuring thread itself.
#include "ReferenceSidetone.h"
#include "ToneLatencyEdges.h"
#include "ToneLatencyProbes.h"
#include "WindowBench.h"
#include "timing/Clock.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <thread>

namespace tone_latency {

using namespace std::chrono_literals;

// Gates the reference's sine with each press: flip(on) makes the edge and
// answers when it was made; the edge's time to the output time of the first
// buffer after it.
template <class Flip>
inline Latencies GatePresses(reference::GatedSine& tone, std::span<const Press> presses,
                             Flip flip) {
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
inline Latencies FlagFlips(reference::GatedSine& tone, std::span<const Press> presses) {
    return GatePresses(tone, presses, [&](bool on) {
        const std::int64_t atNs = timing::SteadyNowNs();
        tone.On.store(on, std::memory_order_release);
        return atNs;
    });
}

// The minimal program a serial key's sidetone is held against: a thread of
// its own waits for a change of the same line, through the same port, and
// turns the flag to the level it reads then; nothing else between.
inline Latencies LineFlips(reference::GatedSine& tone, testing_support::FakeSerialPorts& serial,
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

inline Latencies WindowFlips(reference::GatedSine& tone, WindowBench& bench,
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

// The references, all on one stream, one after the other.
struct References {
    Latencies line, window, floor;
    std::vector<double> wake; // the machine's sleep lateness meanwhile

    void Append(const References& more) {
        line.Append(more.line);
        window.Append(more.window);
        floor.Append(more.floor);
        tone_latency::Append(wake, more.wake);
    }
};

inline References RunReferences(reference::GatedSine& tone, WindowBench& bench,
                                std::span<const Press> presses) {
    WakeLateness machine;
    References runs;
    runs.line = LineFlips(tone, bench.Serial, presses);
    runs.window = WindowFlips(tone, bench, presses);
    runs.floor = FlagFlips(tone, presses);
    runs.wake = machine.Stop();
    return runs;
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
inline bool RunReference(bool device, WindowBench& bench, std::span<const Press> presses,
                         References& into, ReferenceStreams& streams) {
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

} // namespace tone_latency
