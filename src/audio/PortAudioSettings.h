// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <portaudio.h>

#include <cstdint>

namespace audio {

// How the program opens its PortAudio stream.
namespace portaudio_settings {

// The stream is opened as a minimal low-latency program opens one: at the
// device's default low output latency, with buffers of whatever length
// PortAudio and the host find best (paFramesPerBufferUnspecified; through
// PulseAudio about 2 ms). The renderer takes buffers of any length. Fixed
// 5 ms periods of our own and a latency of 5 ms made the sidetone start
// about 3 ms later than such a program's sine does.
//
// Through a sound server the reported output times wander by tens of
// milliseconds; the timing loop averages over them instead of taking them
// for stalls.
constexpr double kOutputTimeJitterSeconds = 0.05;
// Where the device says nothing of its low latency.
constexpr double kFallbackLatency = 0.01;

// A whole multiple of the mix rate near the device's own rate: the server or
// driver then need not resample, and the upsampler's ratio is whole.
int OutputFactor(double deviceRate);

// One channel of 32-bit float samples at the device's default low latency.
PaStreamParameters OutputParameters(PaDeviceIndex device, const PaDeviceInfo& info);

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
