// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// How exactly the keyer keys: a squeeze held through 10^4 elements at
// speeds from 5 to 60 WPM, the keyer running in the render of an output
// driven period by period. For each speed:
// - each tone's first sample against the sample its log line names, and
//   its length against what playback gives that line (both should be 0);
// - each log line against the exact element boundaries (the log holds
//   whole milliseconds: at most half of one);
// - the speed the log shows over its whole span.
// Then, at the real pace on the paced output (everything but a sound card),
// the keyer against the keyer one would write without a render hook: a
// thread that sleeps to each element boundary and starts and stops a held
// tone there, as the straight key's sidetone does. Both are timed by where
// their tones start in the mix.
#include "Percentiles.h"

#include "audio/PacedOutput.h"
#include "audio/ToneScheduler.h"
#include "fist/MorseTiming.h"
#include "recording/KeyerRun.h"
#include "timing/Clock.h"
#include "tone/ToneSynthesis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using keyer::Paddle;

constexpr int kElements = 10'000;
constexpr int kPeriodSamples = 40; // the output's 5 ms period
constexpr std::int64_t kSamplesPerMs = 8;
constexpr int kPacedElements = 200;
constexpr double kPacedWpm = 30;

// Where each tone started in the mix and how many samples it played.
class ToneTap final : public audio::MixTap {
public:
    struct Played {
        std::int64_t first = -1;
        std::int64_t samples = 0;
    };
    void OnSample(audio::ToneId tone, std::int64_t index, std::uint8_t) override {
        std::lock_guard lock(mutex_);
        Played& played = tones_[tone];
        if (played.first < 0)
            played.first = index;
        ++played.samples;
    }
    std::vector<Played> InOrder() {
        std::lock_guard lock(mutex_);
        std::vector<Played> played;
        for (const auto& [tone, p] : tones_)
            played.push_back(p);
        std::sort(played.begin(), played.end(),
                  [](const Played& a, const Played& b) { return a.first < b.first; });
        return played;
    }

private:
    std::mutex mutex_;
    std::map<audio::ToneId, Played> tones_;
};

class LogLines final : public keylog::KeyChangeListener {
public:
    void KeyChanged(keylog::KeyChange change) override {
        std::lock_guard lock(mutex_);
        changes.emplace_back(change.down, static_cast<std::uint32_t>(change.timeMs));
    }
    std::size_t Count() {
        std::lock_guard lock(mutex_);
        return changes.size();
    }
    std::mutex mutex_;
    std::vector<std::pair<bool, std::uint32_t>> changes;
};

// The exact times of a squeeze's edges from its first key-down: dit, dah,
// dit, dah..., each mark followed by one element space.
std::vector<double> SqueezeEdgesMs(double wpm, std::size_t count) {
    const auto lengths = fist::timing::WeightedElements(fist::timing::UnitMs(wpm), 50, 3);
    std::vector<double> edges;
    double now = 0;
    for (std::size_t i = 0; edges.size() < count; ++i) {
        edges.push_back(now);
        now += i % 2 == 0 ? lengths.dit : lengths.dah;
        edges.push_back(now);
        now += lengths.elementSpace;
    }
    edges.resize(count);
    return edges;
}

void ExactRun(double wpm) {
    timing::SteadyClock clock;
    audio::ToneScheduler tones(tone::Shape(), clock);
    ToneTap tap;
    tones.SetTap(&tap);
    tones.SetOutputRunning(true);
    LogLines log;
    float period[kPeriodSamples];
    auto render = [&] {
        std::fill(std::begin(period), std::end(period), 0.0f);
        tones.Render(period, kPeriodSamples);
    };
    std::int64_t origin = 0, firstMs = 0;
    {
        recording::KeyerRun run(tones, log, nullptr, {.mode = keyer::Mode::IambicB, .wpm = wpm},
                                true);
        origin = tones.ClockSample();
        render();
        run.PaddleChanged(Paddle::Dit, true);
        run.PaddleChanged(Paddle::Dah, true);
        firstMs = (tones.ClockSample() - origin + kSamplesPerMs - 1) / kSamplesPerMs;
        while (true) {
            for (int i = 0; i < 200; ++i)
                render();
            run.Flush();
            if (log.Count() >= 2 * kElements)
                break;
        }
        run.PaddleChanged(Paddle::Dit, false);
        run.PaddleChanged(Paddle::Dah, false);
        for (int i = 0; i < 400; ++i)
            render();
        run.Flush();
    }
    tones.SetTap(nullptr);

    const std::vector<ToneTap::Played> played = tap.InOrder();
    const auto& changes = log.changes;
    const std::size_t marks = std::min(played.size(), changes.size() / 2);
    std::int64_t worstStart = 0, worstLength = 0;
    for (std::size_t i = 0; i < marks; ++i) {
        const std::int64_t downMs = changes[2 * i].second, upMs = changes[2 * i + 1].second;
        worstStart = std::max(
            worstStart, std::abs(played[i].first - (origin + (firstMs + downMs) * kSamplesPerMs)));
        worstLength =
            std::max(worstLength,
                     std::abs(played[i].samples -
                              tone::TimedToneSamples(static_cast<std::int32_t>(upMs - downMs))));
    }
    const std::vector<double> exact = SqueezeEdgesMs(wpm, 2 * marks);
    double worstLine = 0, lastLine = 0;
    for (std::size_t i = 0; i < 2 * marks; ++i) {
        lastLine = static_cast<double>(changes[i].second) - exact[i];
        worstLine = std::max(worstLine, std::abs(lastLine));
    }
    // The speed the log shows: its span against the exact span at the set speed.
    const double span = static_cast<double>(changes[2 * marks - 1].second - changes[0].second);
    const double logWpm = wpm * (exact[2 * marks - 1] - exact[0]) / span;
    std::printf("  %5.1f WPM  %6zu  %9lld  %10lld  %8.3f  %+8.3f  %10.5f\n", wpm, marks,
                static_cast<long long>(worstStart), static_cast<long long>(worstLength), worstLine,
                lastLine, logWpm);
}

struct Spread {
    double p50 = 0, p99 = 0, max = 0;
};

// How far each tone start lies from where the first start and the exact
// element boundaries put it, in mix samples.
Spread StartErrors(const std::vector<ToneTap::Played>& played, double wpm) {
    const std::vector<double> exact = SqueezeEdgesMs(wpm, 2 * played.size());
    std::vector<double> errors;
    for (std::size_t i = 1; i < played.size(); ++i)
        errors.push_back(std::abs(static_cast<double>(played[i].first - played[0].first) -
                                  exact[2 * i] * kSamplesPerMs));
    if (errors.empty())
        return {};
    const bench::Percentiles spread(std::move(errors));
    return {spread.At(0.5), spread.At(0.99), spread.Max()};
}

void PrintSpread(const char* label, const Spread& spread) {
    std::printf("  %-44s p50 %6.1f  p99 %6.1f  max %6.1f samples (%.2f ms at most)\n", label,
                spread.p50, spread.p99, spread.max, spread.max / kSamplesPerMs);
}

// A keying at the real pace on the paced output, tone starts taken from
// the mix: keys(tones) keys it, and returns once it is done.
template <class Keying> Spread AtThePace(Keying keys) {
    timing::SteadyClock clock;
    audio::ToneScheduler tones(tone::Shape(), clock);
    ToneTap tap;
    tones.SetTap(&tap);
    audio::PacedOutput output(tones);
    std::this_thread::sleep_for(200ms);
    keys(tones);
    while (tones.HasWork())
        std::this_thread::sleep_for(5ms);
    output.Stop();
    tones.SetTap(nullptr);
    std::vector<ToneTap::Played> played = tap.InOrder();
    played.resize(std::min<std::size_t>(played.size(), kPacedElements));
    return StartErrors(played, kPacedWpm);
}

Spread PacedKeyer() {
    return AtThePace([](audio::ToneScheduler& tones) {
        LogLines log;
        recording::KeyerRun run(tones, log, nullptr,
                                {.mode = keyer::Mode::IambicB, .wpm = kPacedWpm}, true);
        run.PaddleChanged(Paddle::Dit, true);
        run.PaddleChanged(Paddle::Dah, true);
        while (log.Count() < 2 * kPacedElements) {
            std::this_thread::sleep_for(10ms);
            run.Flush();
        }
        run.PaddleChanged(Paddle::Dit, false);
        run.PaddleChanged(Paddle::Dah, false);
        std::this_thread::sleep_for(500ms);
    });
}

// The keyer one writes without a hook into the render: a thread that
// sleeps to each boundary and holds or releases a tone from the next sample.
Spread PacedSleepingKeyer() {
    return AtThePace([](audio::ToneScheduler& tones) {
        const std::vector<double> edges = SqueezeEdgesMs(kPacedWpm, 2 * kPacedElements);
        const auto began = std::chrono::steady_clock::now();
        audio::ToneId held = audio::kNoTone;
        for (std::size_t i = 0; i < edges.size(); ++i) {
            std::this_thread::sleep_until(began +
                                          std::chrono::microseconds(std::llround(edges[i] * 1000)));
            if (i % 2 == 0)
                held = tones.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
            else
                tones.Stop(held);
        }
    });
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("A squeeze held through %d elements, iambic B, rendered in periods of %d mix "
                "samples:\n",
                kElements, kPeriodSamples);
    std::printf("  speed      marks  start err  length err  line err  last line   log speed\n");
    std::printf("                    (samples)   (samples)  (ms, max)      (ms)       (WPM)\n");
    for (const double wpm : {5.0, 13.0, 20.0, 27.5, 40.0, 60.0})
        ExactRun(wpm);
    std::printf("At the real pace, %d elements at %.0f WPM, each tone start against the exact "
                "boundary from the first:\n",
                kPacedElements, kPacedWpm);
    PrintSpread("ours, the keyer in the render", PacedKeyer());
    PrintSpread("a keyer thread sleeping to each boundary", PacedSleepingKeyer());
    return 0;
}
