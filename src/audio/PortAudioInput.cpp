// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/PortAudioSettings.h"
#include "audio/SoundInput.h"
#include "lockfree/SpscQueue.h"

#include <portaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace audio {

namespace {

using namespace portaudio_settings;

// A buffer of the device's as the callback copies it.
struct Chunk {
    // A device buffer longer than this is split over several chunks, so a chunk has one fixed size
    // whatever buffer length the host picks.
    static constexpr std::size_t kMostFrames = 512;
    std::array<float, kMostFrames> samples{};
    // How many leading entries of samples hold sound.
    std::uint32_t count = 0;
};
// A second of sound at 192 kHz in chunks: room for the reader to be late.
constexpr std::size_t kQueueChunks = 512;
// The reader looks this often: an edge a few milliseconds after its sound
// is as soon as the listener can use it.
constexpr auto kReadEvery = std::chrono::milliseconds(5);

class PortAudioInput final : public SoundInput {
public:
    explicit PortAudioInput(Receiver receive) : receive_(std::move(receive)) {}
    // The stream is stopped and closed before the reader is told to stop, so no callback pushes
    // into the queue once the reader is gone; chunks still queued then are never handed on.
    // PortAudio is terminated last, and only if it initialised, which also covers an Open that
    // failed midway.
    ~PortAudioInput() override {
        if (stream_ != nullptr) {
            Pa_StopStream(stream_);
            Pa_CloseStream(stream_);
        }
        stopping_.store(true, std::memory_order_release);
        if (reader_.joinable())
            reader_.join();
        if (initialised_)
            Pa_Terminate();
    }

    // Returns an empty code on success. With a name, the last input device whose name matches
    // exactly is taken. An unknown name or a failed initialisation gives no_such_device; a stream
    // that will not open or start gives device_or_resource_busy. The destructor cleans up after a
    // partial open.
    std::error_code Open(const std::string& name) {
        QuietAudioLibraries quiet;
        initialised_ = Pa_Initialize() == paNoError;
        if (!initialised_)
            return std::make_error_code(std::errc::no_such_device);
        PaDeviceIndex device = Pa_GetDefaultInputDevice();
        if (!name.empty()) {
            device = paNoDevice;
            for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
                const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
                if (info != nullptr && info->maxInputChannels > 0 && name == info->name)
                    device = i;
            }
        }
        if (device == paNoDevice)
            return std::make_error_code(std::errc::no_such_device);
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        rate_ = static_cast<int>(info->defaultSampleRate);
        PaStreamParameters input{};
        input.device = device;
        input.channelCount = 1;
        input.sampleFormat = paFloat32;
        input.suggestedLatency = info->defaultLowInputLatency;
        // The reader runs before the stream opens, so the queue is drained from the first callback
        // on.
        reader_ = std::thread([this] { Read(); });
        if (Pa_OpenStream(&stream_, &input, nullptr, rate_, paFramesPerBufferUnspecified, paClipOff,
                          &PortAudioInput::Callback, this) != paNoError) {
            stream_ = nullptr;
            return std::make_error_code(std::errc::device_or_resource_busy);
        }
        if (Pa_StartStream(stream_) != paNoError)
            return std::make_error_code(std::errc::device_or_resource_busy);
        return {};
    }

    int Rate() const override { return rate_; }
    std::uint64_t Overruns() const override { return overruns_.load(std::memory_order_relaxed); }

private:
    // Runs on the audio thread and only copies. The buffer goes out in chunks of at most
    // kMostFrames, so 1200 frames become chunks of 512, 512 and 176. A null input gives chunks of
    // zeros of the same length, so the count of samples, which is the input's clock, stays whole.
    static int Callback(const void* input, void*, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
        auto& me = *static_cast<PortAudioInput*>(self);
        const auto* samples = static_cast<const float*>(input);
        for (unsigned long done = 0; done < frames;) {
            Chunk chunk;
            chunk.count = static_cast<std::uint32_t>(
                std::min<unsigned long>(Chunk::kMostFrames, frames - done));
            if (samples != nullptr)
                std::copy(samples + done, samples + done + chunk.count, chunk.samples.begin());
            // A full queue drops the chunk and counts an overrun rather than waiting on the
            // reader.
            if (!me.queue_.TryPush(chunk))
                me.overruns_.fetch_add(1, std::memory_order_relaxed);
            done += chunk.count;
        }
        return paContinue;
    }

    // Every kReadEvery it hands each queued chunk to receive_ on this thread, so work in receive_
    // delays only this thread while the queue absorbs the device's buffers.
    void Read() {
        Chunk chunk;
        while (!stopping_.load(std::memory_order_acquire)) {
            while (queue_.TryPop(chunk))
                receive_(chunk.samples.data(), chunk.count, rate_);
            std::this_thread::sleep_for(kReadEvery);
        }
    }

    Receiver receive_;
    bool initialised_ = false;
    PaStream* stream_ = nullptr;
    int rate_ = 0;
    lockfree::SpscQueue<Chunk, kQueueChunks> queue_;
    std::atomic<std::uint64_t> overruns_{0};
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

} // namespace

// Initialises PortAudio just for the listing and terminates it again; a failed initialisation
// gives an empty list. Only devices with input channels are named.
std::vector<std::string> SoundInput::DeviceNames() {
    std::vector<std::string> names;
    QuietAudioLibraries quiet;
    if (Pa_Initialize() != paNoError)
        return names;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info != nullptr && info->maxInputChannels > 0)
            names.emplace_back(info->name);
    }
    Pa_Terminate();
    return names;
}

// On an error the half-opened input is destroyed here, its destructor closing whatever Open got
// to, and null is returned.
std::unique_ptr<SoundInput> OpenSoundInput(const std::string& device, SoundInput::Receiver receive,
                                           std::error_code& error) {
    auto input = std::make_unique<PortAudioInput>(std::move(receive));
    error = input->Open(device);
    if (error)
        return nullptr;
    return input;
}

} // namespace audio
