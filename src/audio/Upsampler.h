// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <vector>

namespace audio {

// Converts the 8000 Hz mix to a whole multiple of its rate with a polyphase
// windowed-sinc filter: every output sample is a real interpolation, and the
// images of the 800 Hz tone (7.2 and 8.8 kHz) fall far below it. Eight taps
// per phase keep the delay near half a millisecond at linear phase; at
// minimum phase (the same magnitude response, the phase no tone needs) a
// tone starts and ends about 0.1 ms after its samples.
class Upsampler {
public:
    static constexpr int kTapsPerPhase = 8;
    static constexpr int kMaxFactor = 12;

    enum class Phase {
        // A sound file: every frequency delayed alike, half the filter.
        Linear,
        // What is heard as it is made: the least delay the response allows.
        Minimum,
    };

    explicit Upsampler(int factor, Phase phase = Phase::Linear);

    int Factor() const { return factor_; }
    // The filter's delay in output samples, at the tone's frequency.
    double DelaySamples() const { return delaySamples_; }

    // What the upsampler does to the mix's own band, as a filter at the mix
    // rate: its response band-limited to half the mix rate (by a windowed
    // sinc reaching `reach` mix samples either side), delay and all, its
    // images left out. Causal: delayed by `reach` whole mix samples more.
    std::vector<float> MixRateResponse(int reach) const;

    // Turns count input samples into count * Factor() output samples.
    // Real-time safe: no allocation after construction.
    void Process(const float* in, int count, float* out);

private:
    int factor_;
    double delaySamples_ = 0;
    std::vector<float> taps_;                    // phase p, tap t at [p * kTapsPerPhase + t]
    std::array<float, kTapsPerPhase> history_{}; // the newest input first
};

} // namespace audio
