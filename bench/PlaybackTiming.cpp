// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Playback timing: a long random keying log, keyed as a hand keys (5 to 40
// words per minute, drawn per word; every element and gap off by up to
// 15 %), played by the real window with the real timers into the paced
// output, three times: on a quiet machine, with both cores kept busy by two
// spinning processes, and with the GUI thread stalled 150 ms every 2 s.
//
// For every tone: its onset against the mix sample its interval was placed
// at, and against the wall clock (Play, the player's start latency and the
// line's time); its length against its interval, and against what a timed
// tone of that length is made to play (whole sustain cycles, attack and
// release); the drift from the first tones to the last.
//
// bench_playback_timing [minutes]   (default 10; each of the three runs lasts that long)
#include "Figures.h"
#include "Percentiles.h"
#include "WindowBench.h"
#include "audio/MixRenderer.h"
#include "audio/PacedOutput.h"
#include "log/KeyingLog.h"
#include "timing/Clock.h"
#include "tone/ToneSynthesis.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr double kSamplesPerMs = tone::kMixRate / 1000.0;

struct Interval {
    std::int64_t downMs;
    std::int64_t lengthMs;
};

// Letters and figures, so words have the element patterns real text has.
constexpr const char* kCodes[] = {
    ".-",    "-...",  "-.-.",  "-..",   ".",     "..-.",  "--.",   "....",  "..",
    ".---",  "-.-",   ".-..",  "--",    "-.",    "---",   ".--.",  "--.-",  ".-.",
    "...",   "-",     "..-",   "...-",  ".--",   "-..-",  "-.--",  "--..",  "-----",
    ".----", "..---", "...--", "....-", ".....", "-....", "--...", "---..", "----."};

// Words of 1 to 7 random characters at a speed drawn per word; a dit is
// 1200 ms / WPM, a dah and a letter gap three, a word gap seven, each drawn
// within 15 % of its length as a hand makes it.
std::vector<Interval> RandomKeying(std::int64_t totalMs, std::string& log) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> wpm(5, 40), letters(1, 7);
    std::uniform_int_distribution<std::size_t> code(0, std::size(kCodes) - 1);
    std::uniform_real_distribution<double> hand(0.85, 1.15);
    std::vector<Interval> downs;
    std::int64_t t = 500;
    while (t < totalMs) {
        const double dit = 1200.0 / wpm(random);
        auto keyed = [&](int dits) {
            return std::max<std::int64_t>(1, std::llround(dits * dit * hand(random)));
        };
        for (int letter = letters(random); letter > 0; --letter) {
            for (const char* element = kCodes[code(random)]; *element != '\0'; ++element) {
                const std::int64_t length = keyed(*element == '-' ? 3 : 1);
                downs.push_back({t, length});
                log += keylog::FormatLogLine(static_cast<std::int32_t>(t), 1) + "\n" +
                       keylog::FormatLogLine(static_cast<std::int32_t>(t + length), 0) + "\n";
                t += length;
                const bool lastOfLetter = element[1] == '\0';
                t += keyed(!lastOfLetter ? 1 : (letter > 1 ? 3 : 7));
            }
        }
    }
    return downs;
}

// The first and last mix sample of every tone, and the time its first sample
// left the output, indexed by tone id. Written by the rendering thread only;
// read and cleared while no output runs.
class SpanTap final : public audio::MixTap {
public:
    struct Span {
        std::int64_t first = -1;
        std::int64_t last = -1;
        std::int64_t firstOutNs = -1;
    };

    SpanTap(const audio::ToneScheduler& mixer, std::size_t tones) : mixer_(mixer), spans_(tones) {}

    void OnSample(audio::ToneId tone, std::int64_t index, std::uint8_t) override {
        if (tone >= spans_.size()) {
            ++untracked_;
            return;
        }
        Span& span = spans_[tone];
        if (span.first < 0) {
            span.first = index;
            span.firstOutNs = mixer_.TimeOfSample(index); // this render's own timing
        }
        span.last = index;
    }

    const std::vector<Span>& Spans() const { return spans_; }
    void Clear() { std::fill(spans_.begin(), spans_.end(), Span{}); }
    std::uint64_t Untracked() const { return untracked_; }

private:
    const audio::ToneScheduler& mixer_;
    std::vector<Span> spans_;
    std::uint64_t untracked_ = 0;
};

struct Quantiles {
    double p50, p99, max, min;
};

Quantiles QuantilesOf(std::vector<double> values) {
    const bench::Percentiles spread(std::move(values));
    return {spread.At(0.5), spread.At(0.99), spread.Max(), spread.Min()};
}

void Report(const char* label, const std::vector<double>& values) {
    const Quantiles q = QuantilesOf(values);
    std::printf("  %-34s p50=%7.3f  p99=%7.3f  max=%7.3f  min=%7.3f ms\n", label, q.p50, q.p99,
                q.max, q.min);
}

// The median of a stretch: a stall of the machine moves one tone, not the figure.
double Median(const std::vector<double>& values, std::size_t from, std::size_t to) {
    return bench::Percentiles({values.begin() + static_cast<std::ptrdiff_t>(from),
                               values.begin() + static_cast<std::ptrdiff_t>(to)})
        .Middle();
}

// Processes that spin on a core each until they are killed, and die with us.
class Spinners {
public:
    explicit Spinners(int count) {
        const pid_t parent = ::getpid();
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                volatile std::uint64_t spins = 0;
                for (;;)
                    spins = spins + 1;
            }
            if (child > 0)
                children_.push_back(child);
        }
    }
    ~Spinners() {
        for (const pid_t child : children_) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    std::size_t Count() const { return children_.size(); }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

private:
    std::vector<pid_t> children_;
};

enum class Load { Quiet, BusyCores, StalledGui };

const char* NameOf(Load load) {
    switch (load) {
    case Load::Quiet:
        return "quiet machine";
    case Load::BusyCores:
        return "both cores busy (two spinning processes)";
    case Load::StalledGui:
        return "GUI thread stalled 150 ms every 2 s";
    }
    return "";
}

struct Run {
    std::int64_t playNs = 0;
    double seconds = 0;
    double playingSeconds = 0; // until the window stopped saying "Playing"
    double cpuSeconds = 0;
    std::uint64_t lateStarts = 0;
    std::uint64_t refused = 0;
    std::uint64_t placed = 0;
    std::size_t spinners = 0;
    int stalls = 0;
};

// Plays the window's log once into a paced output of its own, started and
// ended around the run, so the tap's figures are the rendering thread's
// finished work when they are read.
Run PlayOnce(WindowBench& bench, SpanTap& tap, Load load) {
    audio::ToneScheduler& mixer = bench.Tones;
    tap.Clear();
    ui::MainWindow& window = bench.Window();
    Run run;
    const std::uint64_t lateBefore = mixer.LateStarts();
    const std::uint64_t refusedBefore = mixer.RefusedTones();
    {
        audio::PacedOutput output(mixer);
        std::this_thread::sleep_for(200ms); // the output's clock settles
        std::unique_ptr<Spinners> spinners;
        if (load == Load::BusyCores) {
            spinners = std::make_unique<Spinners>(2);
            run.spinners = spinners->Count();
        }
        QTimer stall;
        QObject::connect(&stall, &QTimer::timeout, [&] {
            ++run.stalls;
            std::this_thread::sleep_for(150ms);
        });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (window.statusLabel->text() != QLatin1String("Playing")) {
                run.playingSeconds = (timing::SteadyNowNs() - run.playNs) / 1e9;
                QCoreApplication::exit(0);
            }
        });

        const double cpuBefore = ProcessCpuSeconds();
        run.playNs = timing::SteadyNowNs();
        window.playAction->trigger();
        watch.start(100);
        if (load == Load::StalledGui)
            stall.start(2000);
        bench.Application.exec();
        stall.stop();
        watch.stop();
        // The walk ends at the last line; the last tone may still be sounding.
        while (mixer.HasWork())
            std::this_thread::sleep_for(5ms);
        run.seconds = (timing::SteadyNowNs() - run.playNs) / 1e9;
        run.cpuSeconds = ProcessCpuSeconds() - cpuBefore;
        run.placed = window.Playback().TonesPlaced();
    }
    run.lateStarts = mixer.LateStarts() - lateBefore;
    run.refused = mixer.RefusedTones() - refusedBefore;
    return run;
}

// Matches the tones a run played to the log's intervals, and prints the figures.
void ReportRun(Load load, const Run& run, const ui::MainWindow& window, const SpanTap& tap,
               const std::vector<Interval>& downs) {
    std::printf("\n%s: %.1f s, playing for %.1f s (the last line at %.1f s), %llu tones placed",
                NameOf(load), run.seconds, run.playingSeconds,
                static_cast<double>(downs.back().downMs + downs.back().lengthMs) / 1000.0,
                static_cast<unsigned long long>(run.placed));
    if (load == Load::BusyCores)
        std::printf(", %zu spinning processes", run.spinners);
    if (load == Load::StalledGui)
        std::printf(", %d stalls", run.stalls);
    std::printf("\n");

    const playback::Player& player = window.Playback();
    std::vector<std::int64_t> placedAt(downs.size());
    for (std::size_t j = 0; j < downs.size(); ++j)
        placedAt[j] = player.SampleOf(downs[j].downMs);

    // Each tone belongs to the last interval placed at or before its first
    // sample (a late start only ever moves a tone later). A tone late past
    // the next interval's start is taken for that interval's, so the one it
    // should have been counts as without a tone and the next as extra.
    std::vector<double> onset, wallOnset, length, lengthNet;
    std::vector<bool> sounded(downs.size(), false);
    std::size_t extra = 0;
    const auto& spans = tap.Spans();
    for (const SpanTap::Span& span : spans) {
        if (span.first < 0)
            continue;
        const auto after = std::upper_bound(placedAt.begin(), placedAt.end(), span.first);
        if (after == placedAt.begin()) {
            ++extra;
            continue;
        }
        const auto j = static_cast<std::size_t>(after - placedAt.begin() - 1);
        if (sounded[j]) {
            ++extra;
            continue;
        }
        sounded[j] = true;
        const Interval& interval = downs[j];
        onset.push_back(static_cast<double>(span.first - placedAt[j]) / kSamplesPerMs);
        const double dueNs =
            static_cast<double>(run.playNs) +
            (static_cast<double>(playback::Player::kStartLatencyMs + interval.downMs)) * 1e6;
        wallOnset.push_back((static_cast<double>(span.firstOutNs) - dueNs) / 1e6);
        const std::int64_t samples = span.last - span.first + 1;
        length.push_back(static_cast<double>(samples) / kSamplesPerMs -
                         static_cast<double>(interval.lengthMs));
        const std::int64_t designed =
            tone::TimedToneSamples(static_cast<std::int32_t>(interval.lengthMs));
        lengthNet.push_back(static_cast<double>(samples - designed) / kSamplesPerMs);
    }
    const auto missed = static_cast<std::size_t>(std::count(sounded.begin(), sounded.end(), false));

    Report("onset vs placed sample", onset);
    Report("onset vs wall clock", wallOnset);
    Report("length vs interval", length);
    Report("length vs designed tone", lengthNet);
    std::printf("  key-down intervals without a tone: %zu of %zu; extra tones: %zu\n", missed,
                downs.size(), extra);
    int listed = 0;
    for (std::size_t j = 0; j < downs.size() && listed < 5; ++j) {
        if (sounded[j])
            continue;
        ++listed;
        std::printf("    without a tone: interval %zu, down at %lld ms for %lld ms; the one before "
                    "%s, the one after %s\n",
                    j, static_cast<long long>(downs[j].downMs),
                    static_cast<long long>(downs[j].lengthMs),
                    j == 0 ? "-" : (sounded[j - 1] ? "sounded" : "silent"),
                    j + 1 == downs.size() ? "-" : (sounded[j + 1] ? "sounded" : "silent"));
    }
    std::printf("  late starts: %llu; refused: %llu\n",
                static_cast<unsigned long long>(run.lateStarts),
                static_cast<unsigned long long>(run.refused));
    if (onset.size() >= 4) {
        const std::size_t edge = std::min<std::size_t>(100, onset.size() / 2);
        std::printf("  drift, median onset of the last %zu tones minus the first %zu: "
                    "%+.3f ms vs placed sample, %+.3f ms vs wall clock\n",
                    edge, edge,
                    Median(onset, onset.size() - edge, onset.size()) - Median(onset, 0, edge),
                    Median(wallOnset, wallOnset.size() - edge, wallOnset.size()) -
                        Median(wallOnset, 0, edge));
    }
    std::printf("  processor time: %.2f%% of one core (%.2f s)\n",
                100.0 * run.cpuSeconds / run.seconds, run.cpuSeconds);
}

} // namespace

int main(int argc, char** argv) {
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    if (!(minutes > 0)) {
        std::fprintf(stderr, "usage: bench_playback_timing [minutes]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures show as they come, into a file too
    WindowBench bench(argc, argv);
    audio::ToneScheduler& mixer = bench.Tones;

    std::string log;
    const std::vector<Interval> downs =
        RandomKeying(static_cast<std::int64_t>(minutes * 60000), log);
    // The slots are indexed by the mixer's tone ids, which count on across the runs.
    SpanTap tap(mixer, 3 * downs.size() + 1000);
    mixer.SetTap(&tap); // the paced output renders on an ordinary thread
    ui::MainWindow& window = bench.Window();
    window.logText->setPlainText(QString::fromStdString(log));
    std::printf("log: %zu lines, %zu key-down intervals, %.1f minutes, 5-40 WPM, hand +-15%%\n",
                downs.size() * 2, downs.size(), minutes);
    std::printf("onsets against the wall clock count from Play + %lld ms start latency + the "
                "line's time, to the time the mix sample leaves the output (the upsampler's "
                "%.3f ms not included)\n",
                static_cast<long long>(playback::Player::kStartLatencyMs),
                audio::MixRenderer(mixer, 6, 0.005).DelayNs() / 1e6);

    for (const Load load : {Load::Quiet, Load::BusyCores, Load::StalledGui}) {
        const Run run = PlayOnce(bench, tap, load);
        ReportRun(load, run, window, tap, downs);
    }
    if (tap.Untracked() > 0)
        std::printf("\nsamples of tones past the tap's slots: %llu\n",
                    static_cast<unsigned long long>(tap.Untracked()));
    mixer.Shutdown();
    return 0;
}
