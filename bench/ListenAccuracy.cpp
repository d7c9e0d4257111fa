// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// How well keying is read back from sound. Logs of the hand model are
// rendered by our own renderer, then spoilt as sound off the air or off a
// tape is: white noise at several SNRs (counted in a 500 Hz band around the
// tone), fading, the tone drifting, an MP3 round trip, a weaker signal 300
// Hz away. Each sound is read three ways in the same run: by our listener,
// by a plain envelope with a fixed threshold at half its peak, and by the
// Morse demodulator of multimon-ng (a separate program, run by this
// benchmark only, when installed). Edges are compared with the log's own
// (a constant offset taken out), and the text each reading decodes to
// (ours and the envelope's through our decoder, multimon-ng's its own) with
// the text keyed.
//
//   bench_listen_accuracy [report|tuning] [TEXTS] [CONDITION]
//
// TEXTS: only the first so many texts; CONDITION: only the conditions whose
// name begins with it ("noise 20").
#include "ErrorRate.h"
#include "Figures.h"
#include "HandCorpus.h"
#include "Percentiles.h"

#include "fist/Analysis.h"
#include "fist/Morse.h"
#include "listen/Listener.h"
#include "listen/LogFromEdges.h"
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "tone/Rates.h"

#include <sndfile.h>
#include <soxr.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kToneHz = tone::kToneHz;
constexpr double kNoiseBandHz = 500;
// Edges further than this from the log's are missed (and ours invented).
constexpr double kMatchSeconds = 0.02;
// Sound before the first key-down and after the last key-up, as a recording has.
constexpr double kLeadSeconds = 0.7, kTailSeconds = 1.0;

struct Condition {
    const char* name;
    int rate = 48000;
    double snrDb = std::numeric_limits<double>::infinity();
    double fadeDb = 0, fadeHz = 0;
    double driftHz = 0;
    bool mp3 = false;
    bool secondSignal = false;
};

const Condition kConditions[] = {
    {"clean"},
    {"noise 30 dB", 48000, 30},
    {"noise 20 dB", 48000, 20},
    {"noise 10 dB", 48000, 10},
    {"noise 6 dB", 48000, 6},
    {"noise 3 dB", 48000, 3},
    {"fading 10 dB at 0.2 Hz, noise 30 dB", 48000, 30, 10, 0.2},
    {"fading 20 dB at 0.7 Hz, noise 30 dB", 48000, 30, 20, 0.7},
    {"fading 20 dB at 2 Hz, noise 30 dB", 48000, 30, 20, 2},
    {"drifting +-20 Hz, noise 20 dB", 48000, 20, 0, 0, 20},
    {"MP3 64 kbit/s, 44100 Hz", 44100, std::numeric_limits<double>::infinity(), 0, 0, 0, true},
    {"second signal 300 Hz up at -6 dB, noise 20 dB", 48000, 20, 0, 0, 0, false, true},
};

std::vector<float> Render(const std::string& log, int rate) {
    std::error_code error;
    std::vector<float> samples = render::RenderLogSamples(keylog::TextLog(log), rate, error);
    if (error) {
        std::fprintf(stderr, "render: %s\n", error.message().c_str());
        std::exit(1);
    }
    return samples;
}

// The tone moved in frequency by offsetHz(t): the analytic signal (a
// windowed Hilbert transformer, its delay taken out) turned by the offset.
std::vector<float> Shifted(const std::vector<float>& x, int rate,
                           const std::function<double(double)>& offsetHz) {
    constexpr int kHalf = 255;
    std::vector<double> taps(2 * kHalf + 1, 0.0);
    for (int n = -kHalf; n <= kHalf; ++n) {
        if (n % 2 == 0)
            continue;
        const double window = 0.42 + 0.5 * std::cos(std::numbers::pi * n / (kHalf + 1)) +
                              0.08 * std::cos(2 * std::numbers::pi * n / (kHalf + 1));
        taps[std::size_t(n + kHalf)] = 2.0 / (std::numbers::pi * n) * window;
    }
    std::vector<float> y(x.size());
    double phase = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double quadrature = 0;
        for (int k = -kHalf; k <= kHalf; k += 2) {
            const std::ptrdiff_t at = std::ptrdiff_t(i) - k;
            if (at >= 0 && at < std::ptrdiff_t(x.size()))
                quadrature += taps[std::size_t(k + kHalf)] * x[std::size_t(at)];
        }
        phase += 2 * std::numbers::pi * offsetHz(double(i) / rate) / rate;
        y[i] = float(x[i] * std::cos(phase) - quadrature * std::sin(phase));
    }
    return y;
}

// Writes samples as an MP3 at 64 kbit/s and reads them back.
std::optional<std::vector<float>> Mp3RoundTrip(const std::vector<float>& samples, int rate) {
    char path[] = "/tmp/bench_listen_XXXXXX.mp3";
    const int fd = ::mkstemps(path, 4);
    if (fd < 0)
        return std::nullopt;
    ::close(fd);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE* out = sf_open(path, SFM_WRITE, &info);
    if (out == nullptr) {
        std::filesystem::remove(path);
        return std::nullopt;
    }
    int mode = SF_BITRATE_MODE_CONSTANT;
    sf_command(out, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    // libsndfile maps compression 0..1 onto 320..32 kbit/s for MPEG layer III.
    double level = (320.0 - 64.0) / (320.0 - 32.0);
    sf_command(out, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    sf_writef_float(out, samples.data(), sf_count_t(samples.size()));
    sf_close(out);
    const auto bytes = std::filesystem::file_size(path);
    SF_INFO readInfo{};
    SNDFILE* in = sf_open(path, SFM_READ, &readInfo);
    std::vector<float> back;
    if (in != nullptr) {
        std::vector<float> block(4096);
        sf_count_t read = 0;
        while ((read = sf_readf_float(in, block.data(), 4096)) > 0)
            back.insert(back.end(), block.begin(), block.begin() + read);
        sf_close(in);
    }
    std::filesystem::remove(path);
    static bool told = false;
    if (!told) {
        std::printf("  (the MP3s come to %.0f kbit/s)\n",
                    double(bytes) * 8 / (double(samples.size()) / rate) / 1000);
        told = true;
    }
    return back;
}

std::vector<float> Spoilt(const Condition& condition, const std::string& log,
                          const std::string& otherLog, std::mt19937& random) {
    std::vector<float> x = Render(log, condition.rate);
    const int rate = condition.rate;
    x.insert(x.begin(), std::size_t(kLeadSeconds * rate), 0.0f);
    x.insert(x.end(), std::size_t(kTailSeconds * rate), 0.0f);
    const double amplitude = [&] {
        float peak = 0;
        for (const float sample : x)
            peak = std::max(peak, std::abs(sample));
        return double(peak);
    }();
    if (condition.driftHz > 0) {
        const double drift = condition.driftHz;
        x = Shifted(x, rate,
                    [drift](double t) { return drift * std::sin(2 * std::numbers::pi * t / 10); });
    }
    if (condition.secondSignal) {
        std::vector<float> other =
            Shifted(Render(otherLog, rate), rate, [](double) { return 300.0; });
        for (std::size_t i = 0; i < x.size() && i < other.size(); ++i)
            x[i] += 0.5f * other[i];
    }
    if (condition.fadeDb > 0) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / rate;
            const double db = -condition.fadeDb * 0.5 *
                              (1 - std::cos(2 * std::numbers::pi * condition.fadeHz * t));
            x[i] *= float(std::pow(10.0, db / 20));
        }
    }
    if (std::isfinite(condition.snrDb)) {
        // The tone's power over the noise's in a 500 Hz band: white noise
        // spreads its power over the whole band to half the rate.
        const double tonePower = amplitude * amplitude / 2;
        const double bandPower = tonePower / std::pow(10.0, condition.snrDb / 10);
        const double sigma = std::sqrt(bandPower * (rate / 2.0) / kNoiseBandHz);
        std::normal_distribution<double> noise(0, sigma);
        for (float& sample : x)
            sample += float(noise(random));
    }
    if (condition.mp3) {
        std::optional<std::vector<float>> back = Mp3RoundTrip(x, rate);
        if (!back) {
            std::fprintf(stderr, "this libsndfile writes no MP3\n");
            return {};
        }
        x = std::move(*back);
    }
    return x;
}

struct Reading {
    std::vector<listening::HeardEdge> edges;
    std::string text; // decoded
};

std::string DecodedText(const std::vector<listening::HeardEdge>& edges) {
    listening::LogFromEdges lines;
    std::string log;
    lines.Add(edges, log);
    return fist::Analyze(keylog::TextLog(log)).text;
}

Reading ListenOurs(const std::vector<float>& x, int rate) {
    listening::Listener listener(rate, 1);
    listener.Push(x.data(), x.size());
    listener.Finish();
    Reading reading{listener.TakeEdges(), {}};
    reading.text = DecodedText(reading.edges);
    return reading;
}

// The plain way: the rectified sound averaged over 5 ms (its delay taken
// out), keyed at half its peak.
Reading ListenFixedThreshold(const std::vector<float>& x, int rate) {
    const auto window = std::size_t(0.005 * rate);
    std::vector<double> envelope(x.size());
    double sum = 0, peak = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += std::abs(x[i]);
        if (i >= window)
            sum -= std::abs(x[i - window]);
        envelope[i] = sum / double(window);
        peak = std::max(peak, envelope[i]);
    }
    Reading reading;
    bool down = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if ((envelope[i] > 0.5 * peak) != down) {
            down = !down;
            const double delay = double(window) / 2;
            reading.edges.push_back(
                {std::max(0.0, double(i) - delay) / rate * tone::kMixRate, down});
        }
    }
    if (down)
        reading.edges.push_back({double(x.size()) / rate * tone::kMixRate, false});
    reading.text = DecodedText(reading.edges);
    return reading;
}

// multimon-ng's Morse demodulator on the sound at its rate (22050 Hz,
// 16-bit raw); nothing when it is not installed.
std::optional<std::string> ListenMultimon(const std::vector<float>& x, int rate) {
    static const bool installed = std::system("command -v multimon-ng >/dev/null 2>&1") == 0;
    if (!installed)
        return std::nullopt;
    constexpr int kRate = 22050;
    std::vector<float> resampled(std::size_t(double(x.size()) * kRate / rate) + 16);
    std::size_t made = 0;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_oneshot(rate, kRate, 1, x.data(), x.size(), nullptr, resampled.data(), resampled.size(),
                 &made, nullptr, &quality, nullptr);
    char path[] = "/tmp/bench_listen_XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return std::nullopt;
    std::vector<std::int16_t> raw(made);
    for (std::size_t i = 0; i < made; ++i)
        raw[i] = std::int16_t(std::lround(std::clamp(resampled[i], -1.0f, 1.0f) * 32767));
    const auto written = ::write(fd, raw.data(), raw.size() * sizeof(std::int16_t));
    ::close(fd);
    std::string text;
    if (written == ssize_t(raw.size() * sizeof(std::int16_t))) {
        const std::string command = std::string("multimon-ng -q -c -a MORSE_CW -t raw ") + path;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                text.append(buffer, read);
            ::pclose(pipe);
        }
    }
    std::filesystem::remove(path);
    return text;
}

// The log's edges, its contact bounces taken out: a mark or a gap under
// 5 ms, which the analysis merges too, and which no listener should keep.
std::vector<listening::HeardEdge> TruthEdges(const std::string& log) {
    constexpr double kBounceSeconds = 0.005;
    std::vector<listening::HeardEdge> edges;
    long ms = 0;
    int state = 0;
    const char* at = log.c_str();
    int consumed = 0;
    while (std::sscanf(at, "%ld\t%d\n%n", &ms, &state, &consumed) == 2) {
        at += consumed;
        const listening::HeardEdge edge{double(ms) * tone::kMixSamplesPerMs, state == 1};
        if (!edges.empty() && edge.Seconds() - edges.back().Seconds() < kBounceSeconds &&
            edges.size() > 1) {
            edges.pop_back();
            continue;
        }
        edges.push_back(edge);
    }
    return edges;
}

struct EdgeTally {
    std::vector<double> errors; // seconds
    long missed = 0, invented = 0, truth = 0;
};

// Matches edges to the log's, of the same kind and within kMatchSeconds
// once the offset between the two time bases is taken out (the median of
// the nearest pairs').
void CompareEdges(const std::vector<listening::HeardEdge>& truth,
                  const std::vector<listening::HeardEdge>& heard, EdgeTally& tally) {
    tally.truth += long(truth.size());
    if (heard.empty() || truth.empty()) {
        tally.missed += long(truth.size());
        tally.invented += long(heard.size());
        return;
    }
    const double roughOffset = heard.front().Seconds() - truth.front().Seconds();
    std::vector<double> differences;
    std::size_t j = 0;
    for (const listening::HeardEdge& edge : truth) {
        while (j + 1 < heard.size() && heard[j + 1].Seconds() - roughOffset <= edge.Seconds())
            ++j;
        for (std::size_t k = j; k < std::min(heard.size(), j + 2); ++k)
            if (heard[k].down == edge.down &&
                std::abs(heard[k].Seconds() - roughOffset - edge.Seconds()) < 0.05)
                differences.push_back(heard[k].Seconds() - edge.Seconds());
    }
    if (differences.empty()) {
        tally.missed += long(truth.size());
        tally.invented += long(heard.size());
        return;
    }
    const double offset = bench::Percentiles(std::move(differences)).Middle();
    std::vector<bool> used(heard.size(), false);
    std::size_t from = 0;
    for (const listening::HeardEdge& edge : truth) {
        while (from < heard.size() &&
               heard[from].Seconds() - offset < edge.Seconds() - kMatchSeconds)
            ++from;
        bool matched = false;
        for (std::size_t k = from;
             k < heard.size() && heard[k].Seconds() - offset <= edge.Seconds() + kMatchSeconds;
             ++k) {
            if (!used[k] && heard[k].down == edge.down) {
                used[k] = true;
                tally.errors.push_back(heard[k].Seconds() - offset - edge.Seconds());
                matched = true;
                break;
            }
        }
        if (!matched)
            ++tally.missed;
    }
    tally.invented += long(std::count(used.begin(), used.end(), false));
}

double AbsPercentile(std::vector<double> values, double fraction) {
    for (double& value : values)
        value = std::abs(value);
    return bench::Percentile(std::move(values), fraction);
}

struct Tally {
    EdgeTally ours, fixed;
    std::size_t sent = 0, oursEdits = 0, fixedEdits = 0, multimonEdits = 0;
    bool multimon = false;
};

double PeakMemoryMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

// An hour of 48 kHz sound streamed through the listener, a minute of noisy
// keying over and over: its time and the memory it comes to.
void HourOfSound(const std::string& log) {
    constexpr int kRate = 48000;
    std::mt19937 random(1);
    Condition noisy{"", kRate, 20};
    std::vector<float> minute = Spoilt(noisy, log, log, random);
    minute.resize(std::size_t(60 * kRate), 0.0f);
    const double memoryBefore = PeakMemoryMb();
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = Clock::now();
    listening::Listener listener(kRate, 1);
    std::size_t edges = 0;
    constexpr std::size_t kBlock = 4096;
    for (int m = 0; m < 60; ++m) {
        for (std::size_t i = 0; i < minute.size(); i += kBlock) {
            listener.Push(minute.data() + i, std::min(kBlock, minute.size() - i));
            edges += listener.TakeEdges().size();
        }
    }
    listener.Finish();
    edges += listener.TakeEdges().size();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    std::printf("\nan hour of 48 kHz mono sound (a minute of keying at 20 dB over and over): "
                "%.1f s (%.1f s of processor, %.0f times real time), %zu edges; peak memory "
                "grew by %.1f MB while it streamed (the sound itself is not held)\n",
                wall, cpu, 3600 / wall, edges, PeakMemoryMb() - memoryBefore);
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, into a file too
    const std::string_view setName = argc > 1 ? argv[1] : "report";
    bench::LoadedSet loaded;
    if (const int status = bench::LoadSet(
            setName, std::string(argv[0]) + " [tuning|report] [TEXTS] [CONDITION]", loaded))
        return status;
    std::vector<std::string> texts = loaded.texts;
    if (argc > 2)
        texts.resize(std::min(texts.size(), std::size_t(std::max(1, std::atoi(argv[2])))));
    const std::uint64_t seed = loaded.set->seeds[0];

    // The logs and their texts, the same in every condition.
    std::vector<std::string> logs;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        testing_support::Random random(bench::Mix(seed, t, 0));
        const testing_support::Hand hand = bench::DrawHand(random);
        logs.push_back(testing_support::KeyByHand(texts[t], hand, random).log);
    }
    std::printf("%zu texts of the %s set keyed by the hand model, rendered by our renderer\n\n",
                texts.size(), loaded.set->name);
    std::printf("%-48s | %-44s | %-17s | %s\n", "", "ours: edges |error| p50 p95, missed, invented",
                "fixed threshold", "CER: ours / fixed / multimon-ng");
    const double cpuBefore = ProcessCpuSeconds();
    const std::string_view only = argc > 3 ? argv[3] : "";
    for (const Condition& condition : kConditions) {
        if (!std::string_view(condition.name).starts_with(only))
            continue;
        Tally tally;
        std::mt19937 random(
            std::uint32_t(bench::Mix(seed, 7, std::size_t(&condition - kConditions))));
        for (std::size_t t = 0; t < texts.size(); ++t) {
            const std::vector<float> x =
                Spoilt(condition, logs[t], logs[(t + 1) % logs.size()], random);
            if (x.empty())
                break;
            const std::vector<listening::HeardEdge> truth = TruthEdges(logs[t]);
            const std::vector<std::string> sent = fist::KeyedSymbols(texts[t]);
            tally.sent += sent.size();
            const Reading ours = ListenOurs(x, condition.rate);
            CompareEdges(truth, ours.edges, tally.ours);
            tally.oursEdits += bench::EditDistance(bench::Symbols(ours.text), sent);
            const Reading fixed = ListenFixedThreshold(x, condition.rate);
            CompareEdges(truth, fixed.edges, tally.fixed);
            tally.fixedEdits += bench::EditDistance(bench::Symbols(fixed.text), sent);
            if (const std::optional<std::string> multimon = ListenMultimon(x, condition.rate)) {
                tally.multimon = true;
                tally.multimonEdits += bench::EditDistance(bench::Symbols(*multimon), sent);
            }
        }
        const auto cer = [&](std::size_t edits) {
            return 100.0 * double(edits) / double(std::max<std::size_t>(1, tally.sent));
        };
        char multimon[32] = "(not installed)";
        if (tally.multimon)
            std::snprintf(multimon, sizeof multimon, "%.1f%%", cer(tally.multimonEdits));
        std::printf("%-48s | %5.2f %5.2f ms, %4ld, %4ld of %5ld | %5.2f %6.2f ms | %5.1f%% / "
                    "%5.1f%% / %s\n",
                    condition.name, 1000 * AbsPercentile(tally.ours.errors, 0.5),
                    1000 * AbsPercentile(tally.ours.errors, 0.95), tally.ours.missed,
                    tally.ours.invented, tally.ours.truth,
                    1000 * AbsPercentile(tally.fixed.errors, 0.5),
                    1000 * AbsPercentile(tally.fixed.errors, 0.95), cer(tally.oursEdits),
                    cer(tally.fixedEdits), multimon);
    }
    std::printf("\n(%.0f s of processor)\n", ProcessCpuSeconds() - cpuBefore);
    HourOfSound(logs.front());
    return 0;
}
