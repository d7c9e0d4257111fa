// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/PacedOutput.h"

#include "timing/Clock.h"

#include <chrono>
#include <vector>

namespace audio {

PacedOutput::PacedOutput(ToneScheduler& mixer, int factor, int mixSamplesPerPeriod)
    : mixer_(mixer), renderer_(mixer, factor, mixSamplesPerPeriod) {
    mixer_.SetOutputRunning(true);
    thread_ = std::thread([this] { Run(); });
}

PacedOutput::~PacedOutput() {
    Stop();
}

void PacedOutput::Stop() {
    if (thread_.joinable()) {
        running_.store(false);
        thread_.join();
    }
    mixer_.SetOutputRunning(false);
}

void PacedOutput::Run() {
    std::vector<float> period(static_cast<std::size_t>(renderer_.FramesPerPeriod()));
    const auto length = std::chrono::nanoseconds(std::int64_t{renderer_.FramesPerPeriod()} *
                                                 1'000'000'000 / renderer_.OutputRate());
    // A card's clock is steady: each period leaves at its own scheduled time,
    // however late this thread wakes to render it.
    auto next = std::chrono::steady_clock::now();
    while (running_.load()) {
        std::this_thread::sleep_until(next);
        const std::int64_t scheduled =
            std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
        next += length;
        const std::int64_t began = timing::SteadyNowNs();
        renderer_.RenderPeriod(period.data(), scheduled);
        renderNs_.fetch_add(timing::SteadyNowNs() - began);
    }
}

} // namespace audio
