// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// The minimal sidetone programs the sidetone's latency is held against,
// built on their own and sharing nothing with the program's output: a
// stream with a sine that a flag gates, on the default device as a minimal
// PortAudio program opens one, or paced on a thread as the stand-in output
// is.
#include "timing/Clock.h"
#include "tone/Rates.h"

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <numeric>
#include <thread>
#include <vector>

namespace reference {

// The minimal program the sidetone is held against: a sine of its own, cut
// from a table of whole cycles, that starts (at phase 0) with the first
// buffer filled after a flag turns on and stops with the first buffer after
// it turns off. The edge is the output time of that buffer's first frame.
class GatedSine {
public:
    explicit GatedSine(int rate) : rate_(rate) {
        // The fewest frames that hold whole cycles at this rate.
        const int cycles = kToneHz / std::gcd(rate, kToneHz);
        const int frames = rate / std::gcd(rate, kToneHz);
        table_.resize(static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            table_[static_cast<std::size_t>(i)] =
                static_cast<float>(kLevel * std::sin(2 * std::numbers::pi * cycles * i / frames));
    }

    // Real-time safe.
    void Fill(float* out, unsigned long frames, std::int64_t firstFrameNs) {
        const std::int64_t jump =
            previousFrameNs_ == 0
                ? 0
                : firstFrameNs - previousFrameNs_ - previousFrames_ * 1'000'000'000 / rate_;
        const bool on = On.load(std::memory_order_acquire);
        if (on != sounding_) {
            sounding_ = on;
            phase_ = 0;
            edgeNs_.store(firstFrameNs, std::memory_order_relaxed);
            edgeJumpNs_.store(std::max(jump, previousJump_), std::memory_order_relaxed);
            edges_.fetch_add(1, std::memory_order_release);
        }
        previousJump_ = jump;
        previousFrameNs_ = firstFrameNs;
        previousFrames_ = static_cast<std::int64_t>(frames);
        for (unsigned long i = 0; i < frames; ++i) {
            out[i] = sounding_ ? table_[phase_] : 0.0f;
            phase_ = phase_ + 1 == table_.size() ? 0 : phase_ + 1;
        }
        const auto count = static_cast<std::int64_t>(frames);
        buffers_.fetch_add(1, std::memory_order_relaxed);
        frames_.fetch_add(count, std::memory_order_relaxed);
        if (count < smallest_.load(std::memory_order_relaxed))
            smallest_.store(count, std::memory_order_relaxed);
        if (count > largest_.load(std::memory_order_relaxed))
            largest_.store(count, std::memory_order_relaxed);
    }

    // Edges taken, and the output time of the first buffer after the latest.
    std::int64_t Edges() const {
        return static_cast<std::int64_t>(edges_.load(std::memory_order_acquire));
    }
    std::int64_t EdgeNs() const { return edgeNs_.load(std::memory_order_relaxed); }
    // How far the stream's time jumped, beyond the frames of the buffer
    // before, into the buffer that took the latest edge or the one before
    // it: a sound server that stalled there held that edge back.
    std::int64_t EdgeJumpNs() const { return edgeJumpNs_.load(std::memory_order_relaxed); }
    std::int64_t Frames() const { return frames_.load(std::memory_order_relaxed); }
    std::int64_t Buffers() const { return buffers_.load(std::memory_order_relaxed); }
    std::int64_t Smallest() const { return smallest_.load(std::memory_order_relaxed); }
    std::int64_t Largest() const { return largest_.load(std::memory_order_relaxed); }

    std::atomic<bool> On{false};

private:
    static constexpr int kToneHz = tone::kToneHz;
    static constexpr double kLevel = 0.25;

    const std::int64_t rate_;
    std::vector<float> table_;
    // The filling thread's own.
    bool sounding_ = false;
    std::size_t phase_ = 0;
    std::int64_t previousFrameNs_ = 0, previousFrames_ = 0, previousJump_ = 0;
    std::atomic<std::uint64_t> edges_{0};
    std::atomic<std::int64_t> edgeNs_{0}, edgeJumpNs_{0};
    std::atomic<std::int64_t> buffers_{0}, frames_{0};
    std::atomic<std::int64_t> smallest_{INT64_MAX}, largest_{0};
};

// Without a card: a thread fills buffers of the paced output's length at
// the paced output's rate, each stamped with its own scheduled time, as the
// paced output stamps its periods. The floor a stream of that pace sets.
class PacedReference {
public:
    PacedReference(int rate, int frames) : rate_(rate), frames_(frames), sine_(rate) {
        thread_ = std::thread([this] { Run(); });
    }
    ~PacedReference() {
        running_.store(false);
        thread_.join();
    }
    PacedReference(const PacedReference&) = delete;
    PacedReference& operator=(const PacedReference&) = delete;

    GatedSine& Sine() { return sine_; }

private:
    void Run() {
        std::vector<float> buffer(static_cast<std::size_t>(frames_));
        const auto length = std::chrono::nanoseconds(std::int64_t{frames_} * 1'000'000'000 / rate_);
        auto next = std::chrono::steady_clock::now();
        while (running_.load()) {
            std::this_thread::sleep_until(next);
            const std::int64_t scheduled =
                std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch())
                    .count();
            next += length;
            sine_.Fill(buffer.data(), buffer.size(), scheduled);
        }
    }

    const int rate_, frames_;
    GatedSine sine_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// On the default device, a stream as a minimal program opens one: the
// device's own rate and default low output latency, and buffers of
// whatever size PortAudio finds best. Nothing of the program's own
// settings: this is what the program is held against.
class DeviceReference {
public:
    DeviceReference() = default;
    ~DeviceReference() {
        if (stream_ != nullptr) {
            Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
        if (initialised_)
            Pa_Terminate();
    }
    DeviceReference(const DeviceReference&) = delete;
    DeviceReference& operator=(const DeviceReference&) = delete;

    bool Open() {
        initialised_ = Pa_Initialize() == paNoError;
        if (!initialised_)
            return false;
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        rate_ = info->defaultSampleRate;
        suggestedLatency_ = info->defaultLowOutputLatency;
        sine_ = std::make_unique<GatedSine>(static_cast<int>(rate_));
        PaStreamParameters output{};
        output.device = device;
        output.channelCount = 1;
        output.sampleFormat = paFloat32;
        output.suggestedLatency = suggestedLatency_;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &output, rate_, paFramesPerBufferUnspecified, paNoFlag,
                          &DeviceReference::Callback, this) != paNoError)
            return false;
        stream_ = stream;
        if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream_))
            streamLatency_ = streamInfo->outputLatency;
        return Pa_StartStream(stream_) == paNoError;
    }

    GatedSine& Sine() { return *sine_; }
    double Rate() const { return rate_; }
    double SuggestedLatency() const { return suggestedLatency_; }
    double StreamLatency() const { return streamLatency_; }

private:
    // PortAudio's time of the buffer's first frame at the DAC, as a distance
    // from its own now, laid onto the steady clock.
    static int Callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* self) {
        auto* me = static_cast<DeviceReference*>(self);
        double ahead = time->outputBufferDacTime - time->currentTime;
        if (time->outputBufferDacTime == 0 || ahead < 0 || ahead > 1)
            ahead = me->streamLatency_;
        me->sine_->Fill(static_cast<float*>(output), frames,
                        timing::SteadyNowNs() + static_cast<std::int64_t>(ahead * 1e9));
        return paContinue;
    }

    bool initialised_ = false;
    std::unique_ptr<GatedSine> sine_;
    PaStream* stream_ = nullptr;
    double rate_ = 0, suggestedLatency_ = 0, streamLatency_ = 0;
};

} // namespace reference
