// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// A flood of overlapping timed tones: a log with a key-down line every
// millisecond, played by the real window with the real timers, the tone
// scheduler and the paced output. Reports the most tones the scheduler held
// at once (placed ahead or sounding) and the most that sounded in one
// sample, the tones it refused or started late, and the heap and resident
// memory before and after.
//
// bench_tone_flood [lines]   (default 10000, one a millisecond)
#include "Figures.h"
#include "WindowBench.h"
#include "audio/PacedOutput.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

struct Memory {
    std::size_t heap;
    long residentKiB;
};

Memory MemoryNow() {
    return {mallinfo2().uordblks, ResidentKiB()};
}

// Counts the tones that play each mix sample. A render goes tone by tone
// through its period, so the counts are kept per sample in a ring far longer
// than a period; everything but the peak belongs to the rendering thread.
class OverlapTap final : public audio::MixTap {
public:
    void OnSample(audio::ToneId, std::int64_t index, std::uint8_t) override {
        Slot& slot = slots_[static_cast<std::size_t>(index) % slots_.size()];
        if (slot.index != index)
            slot = {index, 0};
        if (++slot.tones > peak_.load(std::memory_order_relaxed))
            peak_.store(slot.tones, std::memory_order_relaxed);
    }
    int Peak() const { return peak_.load(std::memory_order_relaxed); }
    void ResetPeak() { peak_.store(0, std::memory_order_relaxed); }

private:
    struct Slot {
        std::int64_t index = -1;
        int tones = 0;
    };
    std::array<Slot, 4096> slots_{};
    std::atomic<int> peak_{0};
};

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10'000;
    WindowBench bench(argc, argv);
    audio::ToneScheduler& mixer = bench.Tones;
    OverlapTap tap;
    mixer.SetTap(&tap); // the paced output renders on an ordinary thread
    audio::PacedOutput output(mixer);
    ui::MainWindow& window = bench.Window();

    std::string log;
    for (int i = 0; i < lines; ++i)
        log += std::to_string(i) + "\t1\n";
    log += std::to_string(lines) + "\t0\n";
    window.logText->setPlainText(QString::fromStdString(log));

    int peakTones = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] {
        peakTones = std::max(peakTones, mixer.ActiveTones());
        if (window.statusLabel->text() != QLatin1String("Playing"))
            QCoreApplication::exit(0);
    });
    auto play = [&] {
        window.playAction->trigger();
        sample.start(1);
        bench.Application.exec();
        sample.stop();
        // The last tones are still sounding when the walk ends.
        while (mixer.HasWork()) {
            peakTones = std::max(peakTones, mixer.ActiveTones());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    };

    play(); // fills the caches of Qt and the C++ library
    peakTones = 0;
    tap.ResetPeak();
    const std::uint64_t refusedBefore = mixer.RefusedTones();
    const std::uint64_t lateBefore = mixer.LateStarts();
    const Memory before = MemoryNow();
    const double cpuBefore = ProcessCpuSeconds();
    const auto began = std::chrono::steady_clock::now();
    play();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const Memory after = MemoryNow();

    std::printf("%d tones of 1 ms, one a millisecond, in %.1f s\n", lines, seconds);
    std::printf("placed by the player: %llu\n",
                static_cast<unsigned long long>(window.Playback().TonesPlaced()));
    std::printf("most at once: %d tones held (of %d), %d sounding in one sample\n", peakTones,
                audio::ToneScheduler::kMaxTones, tap.Peak());
    std::printf("refused: %llu, started late: %llu\n",
                static_cast<unsigned long long>(mixer.RefusedTones() - refusedBefore),
                static_cast<unsigned long long>(mixer.LateStarts() - lateBefore));
    std::printf("heap in use: %zu -> %zu bytes (%+lld); resident: %ld -> %ld KiB\n", before.heap,
                after.heap,
                static_cast<long long>(after.heap) - static_cast<long long>(before.heap),
                before.residentKiB, after.residentKiB);
    std::printf("tones held after: %d\n", mixer.ActiveTones());
    std::printf("processor: %.0f%% of one core\n", 100.0 * cpu / seconds);
    output.Stop();
    mixer.Shutdown();
    return 0;
}
