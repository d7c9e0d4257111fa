// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/AudioOutput.h"
#include "audio/MixRenderer.h"
#include "audio/OutputWatchdog.h"
#include "audio/PortAudioSettings.h"

#include <portaudio.h>

namespace audio {

namespace {

using namespace portaudio_settings;

// Open must succeed before any other use: it makes the renderer that the callback draws on and the
// watchdog that watches the stream. Stop takes both the watchdog and the stream down again.
class PortAudioOutput final : public AudioOutput {
public:
    explicit PortAudioOutput(ToneScheduler& mixer) : mixer_(mixer) {}
    // PortAudio is terminated only if Open initialised it.
    ~PortAudioOutput() override {
        Stop();
        if (initialised_)
            Pa_Terminate();
    }

    // The renderer comes first because the stream's rate is its output rate and the callback uses
    // it. Any failure returns false; a stream that opened but did not start is closed by Stop from
    // the destructor.
    bool Open() {
        QuietAudioLibraries quiet;
        initialised_ = Pa_Initialize() == paNoError;
        if (!initialised_)
            return false;
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        renderer_ =
            std::make_unique<MixRenderer>(mixer_, OutputFactor(info->defaultSampleRate),
                                          kOutputTimeJitterSeconds, Upsampler::Phase::Minimum);
        const PaStreamParameters output = OutputParameters(device, *info);
        // The suggested latency is kept until the opened stream reports its own; BufferLeavesAtNs
        // falls back on it when a callback's times make no sense.
        streamLatency_ = output.suggestedLatency;
        if (Pa_OpenStream(&stream_, nullptr, &output, renderer_->OutputRate(),
                          paFramesPerBufferUnspecified, paClipOff, &PortAudioOutput::Callback,
                          this) != paNoError) {
            stream_ = nullptr;
            return false;
        }
        if (const PaStreamInfo* stream = Pa_GetStreamInfo(stream_))
            streamLatency_ = stream->outputLatency;
        // Marked running before the start so the first callback's render counts, and the scheduler
        // carries its mix clock on from where it was. A failed start undoes it.
        mixer_.SetOutputRunning(true);
        if (Pa_StartStream(stream_) != paNoError) {
            mixer_.SetOutputRunning(false);
            return false;
        }
        // The check captures the stream handle and runs on the watchdog's thread; a stopped stream
        // or a stalled render shuts the mixer down.
        watchdog_ = std::make_unique<OutputWatchdog>(
            mixer_, [stream = stream_] { return Pa_IsStreamActive(stream) == 1; });
        return true;
    }

    // A lost output reads as stopped, although its stream stays open until Stop.
    bool Running() const override {
        return stream_ != nullptr && !(watchdog_ && watchdog_->OutputLost());
    }

    // The published times are already output times; only the filter adds.
    std::int64_t OutputLatencyNs() const override { return renderer_ ? renderer_->DelayNs() : 0; }
    const BufferTimes* Times() const override { return renderer_ ? &renderer_->Times() : nullptr; }

    // The watchdog is destroyed first, joining its thread, so it no longer asks about a stream
    // being closed. After this the mixer's clock runs on the scheduler's own.
    void Stop() override {
        if (stream_ == nullptr)
            return;
        const bool lost = watchdog_ && watchdog_->OutputLost();
        watchdog_.reset();
        // A stream that died is not drained: it would never finish.
        if (lost)
            Pa_AbortStream(stream_);
        else
            Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
        mixer_.SetOutputRunning(false);
    }

private:
    // The audio callback: no locks, no allocation, no blocking, no logging.
    static int Callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* self) {
        // renderer_ is set before the stream opens, so it is never null here.
        auto* me = static_cast<PortAudioOutput*>(self);
        me->renderer_->Render(static_cast<float*>(output), static_cast<int>(frames),
                              BufferLeavesAtNs(*time, me->streamLatency_));
        return paContinue;
    }

    ToneScheduler& mixer_;
    bool initialised_ = false;
    std::unique_ptr<MixRenderer> renderer_;
    PaStream* stream_ = nullptr;
    std::unique_ptr<OutputWatchdog> watchdog_; // while the stream runs
    double streamLatency_ = 0;                 // seconds, as the stream reports it
};

// Returned when the default output cannot be opened: never running, no latency.
class NoOutput final : public AudioOutput {
public:
    bool Running() const override { return false; }
    void Stop() override {}
    std::int64_t OutputLatencyNs() const override { return 0; }
};

} // namespace

// Never returns null. A failed output is destroyed first, then the mixer is told that no output
// runs.
std::unique_ptr<AudioOutput> OpenDefaultOutput(ToneScheduler& mixer) {
    auto output = std::make_unique<PortAudioOutput>(mixer);
    if (output->Open())
        return output;
    output.reset();
    mixer.SetOutputRunning(false);
    return std::make_unique<NoOutput>();
}

} // namespace audio
