// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/PortAudioSettings.h"

#include "audio/Upsampler.h"
#include "timing/Clock.h"
#include "tone/Rates.h"

#include <alsa/asoundlib.h>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace audio {

namespace portaudio_settings {

namespace {
// Installed as ALSA's error handler: drops every message.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
} // namespace

// With a mix rate of 8000, 48000 Hz gives 6; 22050 Hz rounds to 3, but 24000 Hz is off by far more
// than 1 Hz, so it too gets 6.
int OutputFactor(double deviceRate) {
    const double factor = std::round(deviceRate / tone::kMixRate);
    if (factor >= 1 && factor <= Upsampler::kMaxFactor &&
        std::abs(factor * tone::kMixRate - deviceRate) < 1)
        return static_cast<int>(factor);
    return 6; // 48000 Hz, which every server takes
}

PaStreamParameters OutputParameters(PaDeviceIndex device, const PaDeviceInfo& info) {
    PaStreamParameters output{};
    output.device = device;
    output.channelCount = 1;
    output.sampleFormat = paFloat32;
    // A device that reports no positive low latency gets kFallbackLatency.
    output.suggestedLatency =
        info.defaultLowOutputLatency > 0 ? info.defaultLowOutputLatency : kFallbackLatency;
    return output;
}

// ahead is in seconds. A DAC time 20 ms past the stream's current time puts the buffer 20 ms after
// now on the steady clock, so the stream's own clock need not be the steady one.
std::int64_t BufferLeavesAtNs(const PaStreamCallbackTimeInfo& time, double streamLatency) {
    double ahead = time.outputBufferDacTime - time.currentTime;
    if (time.outputBufferDacTime == 0 || ahead < 0 || ahead > 1)
        ahead = streamLatency;
    return timing::SteadyNowNs() + static_cast<std::int64_t>(ahead * 1e9);
}

// stderr is saved before /dev/null replaces it; if /dev/null cannot be opened, stderr stays as it
// was.
QuietAudioLibraries::QuietAudioLibraries() : savedStderr_(::dup(STDERR_FILENO)) {
    snd_lib_error_set_handler(IgnoreAlsaMessage);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

// Restores stderr only if it was saved.
QuietAudioLibraries::~QuietAudioLibraries() {
    if (savedStderr_ >= 0) {
        ::dup2(savedStderr_, STDERR_FILENO);
        ::close(savedStderr_);
    }
}

} // namespace portaudio_settings

} // namespace audio
