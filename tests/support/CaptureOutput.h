#pragma once

#include "platform/AudioOutput.h"
#include "platform/Mixer.h"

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
class CaptureOutput final : public platform::MixTap, public platform::AudioOutput {
public:
    static constexpr int kBlock = 80;

    enum class Pace { RealTime, Manual };

    explicit CaptureOutput(platform::Mixer& mixer, Pace pace = Pace::RealTime) : FMixer(mixer) {
        FMixer.SetTap(this);
        FMixer.SetOutputRunning(true);
        if (pace == Pace::RealTime)
            FThread = std::thread([this] { Run(); });
    }
    ~CaptureOutput() override {
        Stop();
        FMixer.SetTap(nullptr);
    }

    // --- The output's side ---
    bool Running() const override { return !FStopped.load() && !FFailed.load(); }
    void Stop() override {
        FStopped.store(true);
        EndThread();
        FMixer.SetOutputRunning(false);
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
    void AdvanceMs(std::int64_t ms) { Advance(ms * platform::Mixer::kRate / 1000); }

    // Keeps nothing from now on (call while no tone sounds), so a test can
    // watch the program's own memory.
    void KeepNothing() {
        FMixer.SetTap(nullptr);
        FKeepMix.store(false);
    }
    // Keeps the tones' samples but not the mix (for very long runs).
    void KeepNoMix() { FKeepMix.store(false); }
    // Renders nothing more, without telling the mixer.
    void Fail() { FFailed.store(true); }

    void OnSample(platform::ToneId tone, std::int64_t index, std::uint8_t sample) override {
        std::lock_guard lock(FMutex);
        auto& played = FTones[tone];
        if (played.samples.empty())
            played.first = index;
        played.samples.push_back(sample);
    }

    // The tones played so far, in the order they were placed.
    std::vector<platform::ToneId> Tones() {
        std::lock_guard lock(FMutex);
        std::vector<platform::ToneId> tones;
        for (const auto& [tone, played] : FTones)
            tones.push_back(tone);
        return tones;
    }
    std::vector<std::uint8_t> Samples(platform::ToneId tone) {
        std::lock_guard lock(FMutex);
        return FTones[tone].samples;
    }
    // The mix sample at which a tone's first sample played; -1 if it never did.
    std::int64_t FirstSample(platform::ToneId tone) {
        std::lock_guard lock(FMutex);
        const auto it = FTones.find(tone);
        return it == FTones.end() ? -1 : it->second.first;
    }
    // The mixed stream, as the output got it.
    std::vector<float> Mix() {
        std::lock_guard lock(FMutex);
        return FMix;
    }

private:
    struct Played {
        std::int64_t first = -1;
        std::vector<std::uint8_t> samples;
    };

    void EndThread() {
        FStop.store(true);
        if (FThread.joinable())
            FThread.join();
    }

    void RenderBlock(int count) {
        float block[kBlock] = {};
        FMixer.Render(block, count);
        if (FKeepMix.load()) {
            std::lock_guard lock(FMutex);
            FMix.insert(FMix.end(), block, block + count);
        }
    }

    void Run() {
        auto next = std::chrono::steady_clock::now();
        while (!FStop.load()) {
            if (!FFailed.load())
                RenderBlock(kBlock);
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
    }

    platform::Mixer& FMixer;
    std::atomic<bool> FStop{false};    // ends the rendering thread
    std::atomic<bool> FStopped{false}; // the output is stopped for good
    std::atomic<bool> FFailed{false};
    std::atomic<bool> FKeepMix{true};
    std::mutex FMutex;
    std::map<platform::ToneId, Played> FTones;
    std::vector<float> FMix;
    std::thread FThread;
};

} // namespace testing_support
