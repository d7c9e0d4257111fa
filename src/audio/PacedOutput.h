// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/AudioOutput.h"
#include "audio/MixRenderer.h"

#include <atomic>
#include <thread>

namespace audio {

// An output without a sound card: renders the mix buffer by buffer at the
// pace of the real clock, exactly as the audio callback would, and drops the
// result. Benchmarks measure everything but the card with it.
class PacedOutput final : public AudioOutput {
public:
    // 48000 Hz in buffers of 5 ms by default; any length a card may ask for.
    explicit PacedOutput(ToneScheduler& mixer, int factor = 6, int framesPerBuffer = 240);
    ~PacedOutput() override;

    bool Running() const override { return running_.load(); }
    void Stop() override;
    std::int64_t OutputLatencyNs() const override { return renderer_.DelayNs(); }
    const BufferTimes* Times() const override { return &renderer_.Times(); }

    // Time spent rendering so far, for the mixer's share of a core.
    std::int64_t RenderNs() const { return renderNs_.load(); }

private:
    void Run();

    ToneScheduler& mixer_;
    MixRenderer renderer_;
    const int framesPerBuffer_;
    std::atomic<bool> running_{true};
    std::atomic<std::int64_t> renderNs_{0};
    std::thread thread_;
};

} // namespace audio
