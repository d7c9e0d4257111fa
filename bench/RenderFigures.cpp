// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// What a rendering sounds like at each rate, and what it costs. For every
// rate: the tone's images in a 16-bit WAV as Export Sound and `tappolog
// render` write it (one second of a held tone, each image against the 800
// Hz tone); how far its tones start and end from the default rate's (the
// least-squares shift around each edge of a log with edges at odd
// milliseconds, in output samples); how far it strays from the default
// rendering anywhere (as a share of the tone); and the processor time a
// ten-minute log takes to write.
//
//   bench_render_figures
#include "Figures.h"

#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "render/RenderPlan.h"
#include "support/SoundMeasures.h"
#include "tone/Rates.h"
#include "tone/ToneSynthesis.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::Power;
using testing_support::ShiftAround;
using testing_support::ValueAt;

constexpr double kToneHz = tone::kToneHz;
constexpr double kImagesHz[] = {7200, 8800, 15200, 16800};
constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 192000};
// Edges at odd milliseconds and of odd lengths, one tone long enough to
// show any drift of the rate.
constexpr int kEdgesMs[] = {0, 37, 81, 142, 203, 205, 260, 2263};

std::vector<float> Render(const std::string& log, int rate) {
    std::error_code error;
    std::vector<float> samples = render::RenderLogSamples(keylog::TextLog(log), rate, error);
    if (error) {
        std::fprintf(stderr, "render at %d Hz: %s\n", rate, error.message().c_str());
        std::exit(1);
    }
    return samples;
}

// Renders log to a WAV at rate and reads it back; the processor seconds it took.
std::vector<float> Exported(const std::string& log, int rate, double& seconds) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tappolog-bench-render-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    const double before = ProcessCpuSeconds();
    if (const std::error_code error = render::RenderLogToFile(keylog::TextLog(log), path, rate)) {
        std::fprintf(stderr, "export at %d Hz: %s\n", rate, error.message().c_str());
        std::exit(1);
    }
    seconds = ProcessCpuSeconds() - before;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    if (file != nullptr) {
        sf_readf_float(file, samples.data(), info.frames);
        sf_close(file);
    }
    std::filesystem::remove(path);
    return samples;
}

// Ten minutes of keying: a dit and a gap of 60 ms over and over.
std::string TenMinutes() {
    std::string log;
    for (int ms = 0; ms < 600'000; ms += 120)
        log += std::to_string(ms) + "\t1\n" + std::to_string(ms + 60) + "\t0\n";
    return log;
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string edgesLog;
    for (std::size_t i = 0; i < std::size(kEdgesMs); ++i)
        edgesLog += std::to_string(kEdgesMs[i]) + (i % 2 == 0 ? "\t1\n" : "\t0\n");
    const std::vector<float> reference = Render(edgesLog, render::kDefaultRate);
    const double peak = tone::kAmplitude / 128.0;
    const std::string long_ = TenMinutes();

    std::printf("images in a 16-bit WAV (dB against the tone); edges against the %d Hz "
                "rendering (output samples); the most it strays from it (%% of the tone); "
                "ten minutes written as a WAV (s of processor)\n\n",
                render::kDefaultRate);
    std::printf("%7s | %7s %7s %7s %7s | %-19s | %6s | %s\n", "rate", "7.2k", "8.8k", "15.2k",
                "16.8k", "edge shift max/mean", "stray", "10 min");
    for (const int rate : kRates) {
        double seconds = 0;
        const std::vector<float> held = Exported("0\t1\n1500\t0\n", rate, seconds);
        const auto from = std::size_t(rate / 4);
        const double tone = Power(held, from, rate, kToneHz);
        std::printf("%7d |", rate);
        for (const double image : kImagesHz) {
            if (image < rate / 2.0)
                std::printf(" %7.1f", 10 * std::log10(Power(held, from, rate, image) / tone));
            else
                std::printf(" %7s", "-");
        }
        const std::vector<float> sound = Render(edgesLog, rate);
        double most = 0, sum = 0;
        for (const int ms : kEdgesMs) {
            const double shift = std::abs(ShiftAround(sound, reference, rate, ms));
            most = std::max(most, shift);
            sum += shift;
        }
        const double step = double(render::kDefaultRate) / rate;
        double stray = 0;
        for (std::size_t n = 0; n < sound.size(); ++n)
            stray = std::max(stray, std::abs(sound[n] - ValueAt(reference, double(n) * step)));
        Exported(long_, rate, seconds);
        std::printf(" | %8.4f / %8.4f | %5.2f%% | %.2f\n", most, sum / double(std::size(kEdgesMs)),
                    100 * stray / peak, seconds);
    }
    return 0;
}
