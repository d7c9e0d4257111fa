#include "AudioOutput.h"
#include "MixRenderer.h"
#include "OutputWatchdog.h"
#include "PortAudioSettings.h"
#include "SteadyClock.h"

#include <portaudio.h>

namespace platform {

namespace {

using namespace portaudio_settings;

class PortAudioOutput final : public AudioOutput {
public:
    explicit PortAudioOutput(Mixer& mixer) : FMixer(mixer) {}
    ~PortAudioOutput() override {
        Stop();
        if (FInitialised)
            Pa_Terminate();
    }

    bool Open() {
        QuietAudioLibraries quiet;
        FInitialised = Pa_Initialize() == paNoError;
        if (!FInitialised)
            return false;
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        FRenderer = std::make_unique<MixRenderer>(FMixer, OutputFactor(info->defaultSampleRate),
                                                  kMixSamplesPerPeriod, kOutputTimeJitterPeriods);
        PaStreamParameters output{};
        output.device = device;
        output.channelCount = 1;
        output.sampleFormat = paFloat32;
        output.suggestedLatency = kSuggestedLatency;
        if (Pa_OpenStream(&FStream, nullptr, &output, FRenderer->OutputRate(),
                          static_cast<unsigned long>(FRenderer->FramesPerPeriod()), paClipOff,
                          &PortAudioOutput::Callback, this) != paNoError) {
            FStream = nullptr;
            return false;
        }
        if (const PaStreamInfo* stream = Pa_GetStreamInfo(FStream))
            FStreamLatency = stream->outputLatency;
        FMixer.SetOutputRunning(true);
        if (Pa_StartStream(FStream) != paNoError) {
            FMixer.SetOutputRunning(false);
            return false;
        }
        FWatchdog = std::make_unique<OutputWatchdog>(
            FMixer, [stream = FStream] { return Pa_IsStreamActive(stream) == 1; });
        return true;
    }

    bool Running() const override {
        return FStream != nullptr && !(FWatchdog && FWatchdog->OutputLost());
    }

    // The published times are already output times; only the filter adds.
    std::int64_t OutputLatencyNs() const override { return FRenderer ? FRenderer->DelayNs() : 0; }

    void Stop() override {
        if (FStream == nullptr)
            return;
        const bool lost = FWatchdog && FWatchdog->OutputLost();
        FWatchdog.reset();
        // A stream that died is not drained: it would never finish.
        if (lost)
            Pa_AbortStream(FStream);
        else
            Pa_StopStream(FStream);
        Pa_CloseStream(FStream);
        FStream = nullptr;
        FMixer.SetOutputRunning(false);
    }

private:
    // The audio callback: no locks, no allocation, no blocking, no logging.
    static int Callback(const void*, void* output, unsigned long frames,
                        const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* self) {
        auto* me = static_cast<PortAudioOutput*>(self);
        auto* out = static_cast<float*>(output);
        if (static_cast<int>(frames) != me->FRenderer->FramesPerPeriod()) {
            for (unsigned long i = 0; i < frames; ++i)
                out[i] = 0.0f; // never happens with a fixed period; stay silent if it does
            return paContinue;
        }
        // The stream says when this buffer reaches the converter; on the
        // steady clock that is now plus the same distance. Through a sound
        // server callbacks come in bursts, but these times keep the device's pace.
        double ahead = time->outputBufferDacTime - time->currentTime;
        if (time->outputBufferDacTime == 0 || ahead < 0 || ahead > 1)
            ahead = me->FStreamLatency;
        me->FRenderer->RenderPeriod(out, SteadyNowNs() + static_cast<std::int64_t>(ahead * 1e9));
        return paContinue;
    }

    Mixer& FMixer;
    bool FInitialised = false;
    std::unique_ptr<MixRenderer> FRenderer;
    PaStream* FStream = nullptr;
    std::unique_ptr<OutputWatchdog> FWatchdog; // while the stream runs
    double FStreamLatency = kSuggestedLatency; // seconds, as the stream reports it
};

class NoOutput final : public AudioOutput {
public:
    bool Running() const override { return false; }
    void Stop() override {}
    std::int64_t OutputLatencyNs() const override { return 0; }
};

} // namespace

std::unique_ptr<AudioOutput> OpenDefaultOutput(Mixer& mixer) {
    auto output = std::make_unique<PortAudioOutput>(mixer);
    if (output->Open())
        return output;
    output.reset();
    mixer.SetOutputRunning(false);
    return std::make_unique<NoOutput>();
}

} // namespace platform
