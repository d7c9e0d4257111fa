// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <array>
#include <complex>
#include <vector>

namespace listening {

// Narrow-band detection of one tone at the working rate: the sound is
// mixed down by the tone's frequency and low-passed by three moving
// averages in a row, whose response is symmetric (a rise and a fall take
// the same time, so a keyed tone keeps its length) and whose delay is a
// known whole number of samples. The envelope is the baseband's magnitude.
//
// While the tone sounds its frequency is followed: the baseband's phase
// turns as fast as the tone is off, and the mixing frequency is moved
// towards it, within kMostDriftHz of where it began.
class ToneDetector {
public:
    // Samples in each moving average: 5 ms, which passes a tone 20 Hz off
    // with 0.4 dB lost and takes a tone 300 Hz away down by 40 dB; under
    // heavy noise twice that, which halves the noise heard and still
    // keys 30 WPM (its 15 ms rise within a 40 ms dit).
    static constexpr int kAverageLength = 40;
    static constexpr int kNarrowAverageLength = 80;
    static constexpr int kAverages = 3;
    static constexpr double kMostDriftHz = 60;

    explicit ToneDetector(double hz, int averageLength = kAverageLength);

    int AverageLength() const { return length_; }
    // The samples over which a rise or a fall of the tone spreads.
    int SpanSamples() const { return kAverages * length_; }
    // The envelope lags the sound by this many samples.
    double DelaySamples() const { return kAverages * (length_ - 1) / 2.0; }

    // The envelope of the next sample.
    float Process(float sample);
    // Lets the detector follow the frequency from what it hears now (only
    // while the tone clearly sounds).
    void Follow(bool toneSounds) { following_ = toneSounds; }
    double Hz() const { return hz_; }

private:
    struct MovingAverage {
        std::array<std::complex<double>, kNarrowAverageLength> line{};
        std::complex<double> sum{};
        int at = 0;
        std::complex<double> Next(std::complex<double> value, int length);
    };

    int length_;
    double startHz_, hz_;
    double phase_ = 0; // of the mixing oscillator, in turns
    std::array<MovingAverage, kAverages> averages_{};
    bool following_ = false;
    // The baseband a few samples ago, and the turning measured since the
    // frequency was last moved.
    std::array<std::complex<double>, 8> recent_{};
    int recentAt_ = 0;
    std::complex<double> turning_{};
    int turningSamples_ = 0;
};

} // namespace listening
