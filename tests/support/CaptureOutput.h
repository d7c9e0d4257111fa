// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/AudioOutput.h"
#include "audio/ToneScheduler.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// An output that keeps the exact stream each tone played and the mix.
//
// By default it renders 80 samples every 10 ms on a thread of its own, at
// the real pace, as a sound card would. Made manual, it renders only when a
// test says so (Advance), on the test's thread, so the mix clock moves only
// with the test. It can be made to fail: stop rendering for good, as a
// stream whose server went away.
class CaptureOutput final : public audio::MixTap, public audio::AudioOutput {
public:
    static constexpr int kBlock = 80;

    enum class Pace { RealTime, Manual };

    explicit CaptureOutput(audio::ToneScheduler& mixer, Pace pace = Pace::RealTime)
        : mixer_(mixer) {
        mixer_.SetTap(this);
        mixer_.SetOutputRunning(true);
        if (pace == Pace::RealTime)
            thread_ = std::thread([this] { Run(); });
    }
    ~CaptureOutput() override {
        Stop();
        mixer_.SetTap(nullptr);
    }

    // --- The output's side ---
    bool Running() const override { return !stopped_.load() && !failed_.load(); }
    void Stop() override {
        stopped_.store(true);
        EndThread();
        mixer_.SetOutputRunning(false);
    }
    std::int64_t OutputLatencyNs() const override { return 0; }

    // From now on renders only in Advance(); call before any tone.
    void MakeManual() { EndThread(); }
    // Renders `samples` mix samples at once, in blocks (manual only).
    void Advance(std::int64_t samples) {
        while (samples > 0) {
            const int count = static_cast<int>(std::min<std::int64_t>(samples, kBlock));
            RenderBlock(count);
            samples -= count;
        }
    }
    void AdvanceMs(std::int64_t ms) { Advance(ms * tone::kMixRate / 1000); }

    // Keeps nothing from now on (call while no tone sounds), so a test can
    // watch the program's own memory.
    void KeepNothing() {
        mixer_.SetTap(nullptr);
        keepMix_.store(false);
    }
    // Keeps the tones' samples but not the mix (for very long runs).
    void KeepNoMix() { keepMix_.store(false); }
    // Renders nothing more, without telling the mixer.
    void Fail() { failed_.store(true); }

    void OnSample(audio::ToneId tone, std::int64_t index, std::uint8_t sample) override {
        std::lock_guard lock(mutex_);
        auto& played = tones_[tone];
        if (played.samples.empty())
            played.first = index;
        played.samples.push_back(sample);
    }

    // The tones played so far, in the order they were placed.
    std::vector<audio::ToneId> Tones() {
        std::lock_guard lock(mutex_);
        std::vector<audio::ToneId> tones;
        for (const auto& [tone, played] : tones_)
            tones.push_back(tone);
        return tones;
    }
    std::vector<std::uint8_t> Samples(audio::ToneId tone) {
        std::lock_guard lock(mutex_);
        return tones_[tone].samples;
    }
    // The mix sample at which a tone's first sample played; -1 if it never did.
    std::int64_t FirstSample(audio::ToneId tone) {
        std::lock_guard lock(mutex_);
        const auto it = tones_.find(tone);
        return it == tones_.end() ? -1 : it->second.first;
    }
    // The mixed stream, as the output got it.
    std::vector<float> Mix() {
        std::lock_guard lock(mutex_);
        return mix_;
    }

private:
    struct Played {
        std::int64_t first = -1;
        std::vector<std::uint8_t> samples;
    };

    void EndThread() {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

    void RenderBlock(int count) {
        float block[kBlock] = {};
        mixer_.Render(block, count);
        if (keepMix_.load()) {
            std::lock_guard lock(mutex_);
            mix_.insert(mix_.end(), block, block + count);
        }
    }

    void Run() {
        auto next = std::chrono::steady_clock::now();
        while (!stop_.load()) {
            if (!failed_.load())
                RenderBlock(kBlock);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    audio::ToneScheduler& mixer_;
    std::atomic<bool> stop_{false};    // ends the rendering thread
    std::atomic<bool> stopped_{false}; // the output is stopped for good
    std::atomic<bool> failed_{false};
    std::atomic<bool> keepMix_{true};
    std::mutex mutex_;
    std::map<audio::ToneId, Played> tones_;
    std::vector<float> mix_;
    std::thread thread_;
};

} // namespace testing_support
