// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// How late the one-shot timers fire: playback sets one timer per keying-log
// line, so their lateness is the floor of playback's timing error.
//
// Prints lateness percentiles in microseconds, with and without tight timing
// requested, next to a plain sleep to the same deadlines (what the machine
// itself allows), and the processor time used.
#include "timing/SystemTimers.h"

#include "Figures.h"
#include "Percentiles.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> MeasureLateness(timing::SystemTimers& timers, int count) {
    std::mt19937 random(42);
    std::uniform_int_distribution<std::uint32_t> delays(1, 20);
    std::vector<double> lateness;
    lateness.reserve(static_cast<std::size_t>(count));
    std::mutex mutex;
    std::condition_variable fired;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t delay = delays(random);
        const auto due = Clock::now() + std::chrono::milliseconds(delay);
        bool done = false;
        timers.startOneShot(delay, [&] {
            const auto late = Clock::now() - due;
            std::lock_guard lock(mutex);
            lateness.push_back(std::chrono::duration<double, std::micro>(late).count());
            done = true;
            fired.notify_one();
        });
        std::unique_lock lock(mutex);
        fired.wait(lock, [&] { return done; });
    }
    return lateness;
}

// The machine's own floor: a plain sleep to the same deadlines.
std::vector<double> MeasureSleepLateness(int count) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> delays(1, 20);
    std::vector<double> lateness;
    for (int i = 0; i < count; ++i) {
        const auto due = Clock::now() + std::chrono::milliseconds(delays(random));
        std::this_thread::sleep_until(due);
        lateness.push_back(std::chrono::duration<double, std::micro>(Clock::now() - due).count());
    }
    return lateness;
}

void Report(const char* label, std::vector<double> lateness) {
    const bench::Percentiles spread(std::move(lateness));
    std::printf("%-24s n=%zu  p50=%7.1f us  p99=%7.1f us  max=%7.1f us\n", label, spread.Count(),
                spread.At(0.50), spread.At(0.99), spread.Max());
}

} // namespace

int main() {
    timing::SystemTimers timers;
    constexpr int kCount = 1000;

    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    Report("one-shot lateness", MeasureLateness(timers, kCount));
    timers.requestTightTiming();
    Report("with tight timing requested", MeasureLateness(timers, kCount));
    timers.releaseTightTiming();
    Report("plain sleep (machine)", MeasureSleepLateness(kCount));
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    std::printf("processor time: %.1f%% of one core over %.1f s\n",
                100.0 * (ProcessCpuSeconds() - cpuBefore) / wall, wall);
    return 0;
}
