// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <portaudio.h>

#include <cstdint>

namespace audio {

// How the program opens its PortAudio stream, shared with whatever must
// open one exactly alike (the latency benchmark's reference stream).
namespace portaudio_settings {

// 5 ms periods: a start waits little, and a stream through a sound server's
// ALSA plugin runs without underruns (2.5 ms periods underran).
constexpr int kMixSamplesPerPeriod = 40;
constexpr double kSuggestedLatency = 0.005;
// Through a sound server the reported output times wander by a few periods;
// the timing loop averages over them instead of taking them for stalls.
constexpr double kOutputTimeJitterPeriods = 10;

// A whole multiple of the mix rate near the device's own rate: the server or
// driver then need not resample, and the upsampler's ratio is whole.
int OutputFactor(double deviceRate);

// One channel of 32-bit float samples at the suggested latency.
PaStreamParameters OutputParameters(PaDeviceIndex device);

// When the buffer a callback fills leaves the device, on the steady clock:
// now plus the distance the stream gives, or its reported latency when that
// distance is missing or makes no sense. Through a sound server callbacks
// come in bursts, but these times keep the device's pace. Safe in the audio
// callback (a clock read, nothing else).
std::int64_t BufferLeavesAtNs(const PaStreamCallbackTimeInfo& time, double streamLatency);

// Keeps what PortAudio's host APIs and ALSA print (what they probe, an
// underrun recovered from) off the terminal while it lives; the user has
// nothing to do about either. ALSA's messages stay off for good.
class QuietAudioLibraries {
public:
    QuietAudioLibraries();
    ~QuietAudioLibraries();
    QuietAudioLibraries(const QuietAudioLibraries&) = delete;
    QuietAudioLibraries& operator=(const QuietAudioLibraries&) = delete;

private:
    int savedStderr_;
};

} // namespace portaudio_settings

} // namespace audio
