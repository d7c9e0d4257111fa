// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/Upsampler.h"

#include "tone/Rates.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace audio {

namespace {

using Complex = std::complex<double>;

// A plain discrete Fourier transform: run once per output, on a few
// thousand points, where a fast one would be a dependency for nothing.
std::vector<Complex> Transform(const std::vector<Complex>& x, bool inverse) {
    const std::size_t n = x.size();
    std::vector<Complex> turns(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k)
        turns[k] = std::polar(1.0, sign * 2 * std::numbers::pi * static_cast<double>(k) /
                                       static_cast<double>(n));
    std::vector<Complex> y(n);
    for (std::size_t k = 0; k < n; ++k) {
        Complex sum = 0;
        for (std::size_t j = 0; j < n; ++j)
            sum += x[j] * turns[(j * k) % n];
        y[k] = inverse ? sum / static_cast<double>(n) : sum;
    }
    return y;
}

// The minimum-phase filter with the same magnitude response, by the real
// cepstrum: the log magnitude's causal part doubled. The points are many
// times the filter's length, so the cepstrum's aliasing stays far below
// the stopband; the floor keeps the stopband's nulls finite (-180 dB).
std::vector<double> MinimumPhase(const std::vector<double>& h) {
    constexpr std::size_t kPoints = 1024;
    constexpr double kFloor = 1e-9;
    std::vector<Complex> x(kPoints);
    std::copy(h.begin(), h.end(), x.begin());
    std::vector<Complex> spectrum = Transform(x, false);
    double peak = 0;
    for (const Complex& bin : spectrum)
        peak = std::max(peak, std::abs(bin));
    for (Complex& bin : spectrum)
        bin = std::log(std::max(std::abs(bin), peak * kFloor));
    std::vector<Complex> cepstrum = Transform(spectrum, true);
    for (std::size_t n = 1; n < kPoints; ++n)
        cepstrum[n] = n < kPoints / 2    ? 2.0 * cepstrum[n].real()
                      : n == kPoints / 2 ? cepstrum[n].real()
                                         : 0.0;
    cepstrum[0] = cepstrum[0].real();
    std::vector<Complex> folded = Transform(cepstrum, false);
    for (Complex& bin : folded)
        bin = std::exp(bin);
    const std::vector<Complex> response = Transform(folded, true);
    std::vector<double> minimum(h.size());
    for (std::size_t n = 0; n < h.size(); ++n)
        minimum[n] = response[n].real();
    return minimum;
}

// The group delay of h, in samples, at `frequency` cycles per sample.
double GroupDelay(const std::vector<double>& h, double frequency) {
    Complex weighted = 0, plain = 0;
    for (std::size_t n = 0; n < h.size(); ++n) {
        const Complex turn =
            std::polar(1.0, -2 * std::numbers::pi * frequency * static_cast<double>(n));
        plain += h[n] * turn;
        weighted += static_cast<double>(n) * h[n] * turn;
    }
    return (weighted / plain).real();
}

} // namespace

Upsampler::Upsampler(int factor, Phase phase)
    : factor_(std::clamp(factor, 1, kMaxFactor)),
      taps_(static_cast<std::size_t>(factor_ * kTapsPerPhase)) {
    // The prototype low-pass at the output rate, cut at 3.4 kHz, between the
    // tone and its first images; Blackman window.
    constexpr double kCutoffHz = 3400;
    const double outputRate = static_cast<double>(tone::kMixRate) * factor_;
    const int length = factor_ * kTapsPerPhase;
    const double cutoff = kCutoffHz / outputRate; // cycles per output sample
    const double middle = (length - 1) / 2.0;
    std::vector<double> prototype(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n) {
        const double x = n - middle;
        const double sinc =
            x == 0.0 ? 2 * cutoff
                     : std::sin(2 * std::numbers::pi * cutoff * x) / (std::numbers::pi * x);
        const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * n / (length - 1)) +
                              0.08 * std::cos(4 * std::numbers::pi * n / (length - 1));
        prototype[static_cast<std::size_t>(n)] = sinc * window;
    }
    if (phase == Phase::Minimum)
        prototype = MinimumPhase(prototype);
    // Each phase is scaled to unity gain, so a constant input stays constant.
    std::vector<double> scaled(prototype.size());
    for (int p = 0; p < factor_; ++p) {
        double sum = 0;
        for (int t = 0; t < kTapsPerPhase; ++t)
            sum += prototype[static_cast<std::size_t>(p + t * factor_)];
        for (int t = 0; t < kTapsPerPhase; ++t) {
            const auto n = static_cast<std::size_t>(p + t * factor_);
            scaled[n] = prototype[n] / sum;
            taps_[static_cast<std::size_t>(p * kTapsPerPhase + t)] = static_cast<float>(scaled[n]);
        }
    }
    delaySamples_ = GroupDelay(scaled, tone::kToneHz / outputRate);
}

std::vector<float> Upsampler::MixRateResponse(int reach) const {
    // Tap t of phase p weighs the mix sample (p + t * factor) / factor mix
    // samples back; each is moved onto the mix rate's own samples by a
    // Blackman-windowed sinc, which passes the mix's band.
    const int length = kTapsPerPhase + 2 * reach;
    std::vector<double> response(static_cast<std::size_t>(length), 0.0);
    for (int p = 0; p < factor_; ++p) {
        for (int t = 0; t < kTapsPerPhase; ++t) {
            const double weight =
                taps_[static_cast<std::size_t>(p * kTapsPerPhase + t)] / double(factor_);
            const double at = t + static_cast<double>(p) / factor_ + reach;
            for (int n = 0; n < length; ++n) {
                const double x = n - at;
                if (std::abs(x) >= reach)
                    continue;
                const double sinc =
                    x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * x / reach) +
                                      0.08 * std::cos(2 * std::numbers::pi * x / reach);
                response[static_cast<std::size_t>(n)] += weight * sinc * window;
            }
        }
    }
    // A constant stays constant, as through the upsampler itself.
    double sum = 0;
    for (const double tap : response)
        sum += tap;
    std::vector<float> taps(response.size());
    for (std::size_t n = 0; n < taps.size(); ++n)
        taps[n] = static_cast<float>(response[n] / sum);
    return taps;
}

void Upsampler::Process(const float* in, int count, float* out) {
    for (int i = 0; i < count; ++i) {
        std::copy_backward(history_.begin(), history_.end() - 1, history_.end());
        history_[0] = in[i];
        for (int phase = 0; phase < factor_; ++phase) {
            const float* taps = &taps_[static_cast<std::size_t>(phase * kTapsPerPhase)];
            float sum = 0.0f;
            for (int t = 0; t < kTapsPerPhase; ++t)
                sum += taps[t] * history_[static_cast<std::size_t>(t)];
            *out++ = sum;
        }
    }
}

} // namespace audio
