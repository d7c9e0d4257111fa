// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// bench_tone_latency: processor time, of the whole program running its
// window's events and of the mixer and upsampler alone.
#include "Figures.h"
#include "ToneLatencyEdges.h"
#include "audio/PacedOutput.h"
#include "audio/ToneScheduler.h"
#include "timing/Clock.h"
#include "tone/ToneSynthesis.h"

#include <QApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tone_latency {

using namespace std::chrono_literals;

inline double PercentOfCore(double cpuSeconds, double seconds) {
    return 100.0 * cpuSeconds / seconds;
}

// Runs the window's events for a while; the process's share of one core.
inline double CpuShareOfEvents(QApplication& application, std::chrono::milliseconds span) {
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
inline double MixerShare(int held) {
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

} // namespace tone_latency
