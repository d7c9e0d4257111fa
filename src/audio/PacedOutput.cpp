// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/PacedOutput.h"

#include "timing/Clock.h"
#include "tone/Rates.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace audio {

PacedOutput::PacedOutput(ToneScheduler& mixer, int factor, int framesPerBuffer)
    : mixer_(mixer),
      // A card's clock is steady: a buffer off its pace by its own length is
      // an outlier.
      renderer_(mixer, factor, static_cast<double>(framesPerBuffer) / (tone::kMixRate * factor),
                Upsampler::Phase::Minimum),
      framesPerBuffer_(std::max(1, framesPerBuffer)) {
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
    std::vector<float> buffer(static_cast<std::size_t>(framesPerBuffer_));
    const auto length = std::chrono::nanoseconds(std::int64_t{framesPerBuffer_} * 1'000'000'000 /
                                                 renderer_.OutputRate());
    // A card's clock is steady: each buffer leaves at its own scheduled time,
    // however late this thread wakes to render it.
    auto next = std::chrono::steady_clock::now();
    while (running_.load()) {
        std::this_thread::sleep_until(next);
        const std::int64_t scheduled =
            std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
        next += length;
        const std::int64_t began = timing::SteadyNowNs();
        renderer_.Render(buffer.data(), framesPerBuffer_, scheduled);
        renderNs_.fetch_add(timing::SteadyNowNs() - began);
    }
}

} // namespace audio
