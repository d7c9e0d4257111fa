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
#include "ToneLatencyCpu.h"
#include "ToneLatencyEdges.h"
#include "ToneLatencyOurs.h"
#include "ToneLatencyProbes.h"
#include "ToneLatencyReference.h"
#include "ToneLatencyReport.h"
#include "WindowBench.h"
#include "audio/AudioOutput.h"
#include "audio/PacedOutput.h"
#include "timing/Clock.h"
#include "tone/Rates.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

using namespace std::chrono_literals;
using namespace tone_latency;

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
