// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Offline rendering against the live path: the same log played through the
// player, the tone scheduler and a hand-paced output must give the same
// samples, and what reaches a sound file must read back as rendered.
#include "render/RenderLog.h"

#include "audio/ToneScheduler.h"
#include "audio/Upsampler.h"
#include "log/KeyingLog.h"
#include "log/TextLog.h"
#include "playback/Player.h"
#include "support/CaptureOutput.h"
#include "support/FilePermissionsApply.h"
#include "support/ManualTimers.h"
#include "support/TempDir.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using testing_support::TempDir;

// Dense keying: 1 ms down, 1 ms up, longer than the player's lookahead.
std::string DenseLog() {
    std::string text;
    for (int ms = 0; ms <= 1200; ++ms)
        text += keylog::FormatLogLine(ms, ms % 2 == 0 ? 1 : 0) + "\n";
    return text;
}

// The same log played live, its mix captured by hand from log time 0 until
// well after the last tone.
struct Live {
    std::vector<float> mix;
    std::uint64_t tonesPlaced = 0;
};
Live PlayLive(const std::string& text) {
    struct Path {
        testing_support::ManualTimers clock;
        audio::ToneScheduler tones{tone::Shape(), clock};
        testing_support::CaptureOutput capture{tones, testing_support::CaptureOutput::Pace::Manual};
        playback::Player player{tones, clock};
    };
    const auto live = std::make_unique<Path>();
    const keylog::TextLog log(text);
    live->player.Start();
    for (;;) {
        const playback::Player::Step step = live->player.Walk(log);
        if (step.finished)
            break;
        live->capture.AdvanceMs(step.nextInMs);
    }
    while (live->tones.HasWork())
        live->capture.Advance(testing_support::CaptureOutput::kBlock);
    live->capture.AdvanceMs(500);
    const std::vector<float> mix = live->capture.Mix();
    return {std::vector<float>(mix.begin() + live->player.SampleOf(0), mix.end()),
            live->player.TonesPlaced()};
}

std::vector<float> Upsampled(const std::vector<float>& mix, int factor) {
    audio::Upsampler upsampler(factor);
    std::vector<float> out(mix.size() * static_cast<std::size_t>(factor));
    upsampler.Process(mix.data(), static_cast<int>(mix.size()), out.data());
    return out;
}

std::vector<float> Render(const std::string& text, int rate,
                          const render::Progress& progress = {}) {
    std::error_code error;
    std::vector<float> samples =
        render::RenderLogSamples(keylog::TextLog(text), rate, error, progress);
    EXPECT_FALSE(error) << error.message();
    return samples;
}

std::int64_t FirstSoundAfter(const std::vector<float>& samples, std::size_t from) {
    for (std::size_t i = from; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return static_cast<std::int64_t>(i);
    return -1;
}

std::size_t AfterLastSound(const std::vector<float>& samples) {
    std::size_t end = samples.size();
    while (end > 0 && samples[end - 1] == 0.0f)
        --end;
    return end;
}

TEST(RenderTest, SamplesAreTheLivePathsUpsampledMix) {
    struct Case {
        std::string name;
        std::string log;
    };
    std::vector<Case> logs = {
        {"the sample log", keylog::SampleKeyingLog},
        {"gaps and a key-down longer than the lookahead",
         "0\t1\n30\t0\n2000\t1\n3200\t0\n3260\t1\n3300\t0\n"},
        {"lines read as playback reads them",
         "-50\t1\n40\t0\n30\t1\n90\t0\nnoise\n150\t1\n200\t0\n180\t1\n260\t0\n260\t1\n"},
        {"dense keying", DenseLog()},
    };
    // Single tones whose releases end at each place in a period of the
    // rendering: the filter's last samples may fall in the next one.
    for (const int ms : {0, 1, 2, 3, 4})
        logs.push_back({"a tone from " + std::to_string(ms) + " to 104 ms",
                        keylog::FormatLogLine(ms, 1) + "\n" + keylog::FormatLogLine(104, 0)});
    for (const auto& [name, log] : logs) {
        const Live live = PlayLive(log);
        for (const int rate : {8000, 48000, 96000}) {
            SCOPED_TRACE(name + " at " + std::to_string(rate) + " Hz");
            const int factor = rate / 8000;
            const std::vector<float> rendered = Render(log, rate);
            const std::vector<float> expected = Upsampled(live.mix, factor);
            ASSERT_LE(rendered.size(), expected.size());
            ASSERT_GT(AfterLastSound(rendered), 0u);
            EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), expected.begin()));
            EXPECT_EQ(AfterLastSound(expected), AfterLastSound(rendered))
                << "the last release is whole, the filter's last sample included";
            EXPECT_LE(rendered.size() - AfterLastSound(rendered), std::size_t(rate) / 10)
                << "the tail is short";
        }
    }
}

TEST(RenderTest, ToneIs800HzWhereTheKeyIsDownFromLogTimeZero) {
    constexpr int kRate = 48000;
    constexpr auto kPerMs = std::size_t(kRate / 1000);
    const std::vector<float> samples = Render("0\t1\n300\t0\n600\t1\n900\t0\n", kRate);
    ASSERT_GE(samples.size(), 900 * kPerMs);
    EXPECT_LT(samples.size(), 1000 * kPerMs);

    EXPECT_LT(FirstSoundAfter(samples, 0), std::int64_t(kPerMs)) << "log time 0 is the start";
    EXPECT_EQ(FirstSoundAfter(samples, 350 * kPerMs) / std::int64_t(kPerMs), 600);

    // 200 ms in the middle of the first key-down: 320 cycles of 800 Hz.
    int crossings = 0;
    float peak = 0;
    for (std::size_t i = 50 * kPerMs; i < 250 * kPerMs; ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        peak = std::max(peak, std::abs(samples[i]));
    }
    EXPECT_NEAR(crossings, 2 * 160, 2);
    EXPECT_NEAR(peak, float(tone::kAmplitude) / 128, 0.02);
    EXPECT_EQ(
        FirstSoundAfter(
            std::vector<float>(samples.begin() + 320 * kPerMs, samples.begin() + 580 * kPerMs), 0),
        -1)
        << "silence while the key is up";
}

TEST(RenderTest, ProgressCountsOutputSamplesAndEndsAtTheTotal) {
    const std::string log = "0\t1\n30\t0\n2000\t1\n3200\t0\n";
    std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    const std::vector<float> samples =
        Render(log, 48000, [&](std::int64_t done, std::int64_t total) {
            calls.emplace_back(done, total);
            return true;
        });
    ASSERT_GT(calls.size(), 2u);
    const auto size = static_cast<std::int64_t>(samples.size());
    EXPECT_EQ(calls.back(), (std::pair{size, size}));
    EXPECT_NEAR(double(calls.front().second), double(size), size * 0.02)
        << "the first estimate is already close";
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_LE(calls[i - 1].first, calls[i].first);
        EXPECT_LE(calls[i].first, calls[i].second);
    }
}

TEST(RenderTest, NothingToPlayWhereThePlayerPlacesNoTone) {
    const char* const logs[] = {
        "",
        "0\t0\n100\t0\n",
        "0\t1\n",                // a key-down with no line after it
        "0\t1\n0\t0\n100\t0\n",  // down and up at one time
        "100\t1\n50\t0\n",       // the up is due with the down
        "0\t1\nnoise\n100\t0\n", // the line not in the format silences it
        "0\t1\n-5\t0\n",         // so does a time before 0 read as 0
        "not a log\nat all\n",
    };
    for (const char* log : logs) {
        SCOPED_TRACE(log);
        EXPECT_EQ(PlayLive(log).tonesPlaced, 0u);
        std::error_code error;
        EXPECT_TRUE(render::RenderLogSamples(keylog::TextLog(log), 8000, error).empty());
        EXPECT_EQ(error, render::RenderError::NothingToPlay);
        TempDir dir;
        EXPECT_EQ(render::RenderLogToFile(keylog::TextLog(log), dir.Path("out.wav"), 8000),
                  render::RenderError::NothingToPlay);
        EXPECT_EQ(dir.Entries(), 0u);
    }
}

struct SoundFile {
    SF_INFO info{};
    std::vector<short> samples;
};
SoundFile ReadSoundFile(const std::string& path) {
    SoundFile file;
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
    if (sound == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return file;
    }
    file.samples.resize(static_cast<std::size_t>(file.info.frames * file.info.channels));
    file.samples.resize(static_cast<std::size_t>(
        sf_read_short(sound, file.samples.data(), static_cast<sf_count_t>(file.samples.size()))));
    sf_close(sound);
    return file;
}

double Rms(const std::vector<double>& values, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / double(to - from));
}

TEST(RenderTest, WrittenFilesReadBackAsRendered) {
    const std::string log = "0\t1\n120\t0\n200\t1\n260\t0\n";
    const struct {
        const char* name;
        int rate;
        int format;
        bool lossless;
    } cases[] = {
        {"out.wav", 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"out.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"OUT.WAV", 16000, SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"out.flac", 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"out.ogg", 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {"out.mp3", 48000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.rate) + " Hz");
        TempDir dir;
        SF_INFO wanted{};
        wanted.samplerate = c.rate;
        wanted.channels = 1;
        wanted.format = c.format;
        const std::error_code error =
            render::RenderLogToFile(keylog::TextLog(log), dir.Path(c.name), c.rate);
        if (!sf_format_check(&wanted)) {
            EXPECT_EQ(error, render::RenderError::UnsupportedFormat);
            EXPECT_EQ(dir.Entries(), 0u);
            continue;
        }
        ASSERT_FALSE(error) << error.message();
        EXPECT_EQ(dir.Entries(), 1u) << "no temporary file is left";
        const std::vector<float> rendered = Render(log, c.rate);
        const SoundFile file = ReadSoundFile(dir.Path(c.name));
        EXPECT_EQ(file.info.samplerate, c.rate);
        EXPECT_EQ(file.info.channels, 1);
        EXPECT_EQ(file.info.format, c.format);
        if (c.lossless) {
            ASSERT_EQ(file.samples.size(), rendered.size());
            for (std::size_t i = 0; i < rendered.size(); ++i)
                ASSERT_NEAR(file.samples[i] / 32768.0, rendered[i], 2.0 / 32768) << "sample " << i;
        } else {
            // A lossy coder keeps the tone's level where the key is down and
            // the silence where it is up.
            ASSERT_GE(file.samples.size(), rendered.size() * 99 / 100);
            const std::vector<double> expected(rendered.begin(), rendered.end());
            std::vector<double> decoded(file.samples.begin(), file.samples.end());
            for (double& value : decoded)
                value /= 32768;
            const std::size_t perMs = std::size_t(c.rate / 1000);
            EXPECT_NEAR(Rms(decoded, 20 * perMs, 100 * perMs),
                        Rms(expected, 20 * perMs, 100 * perMs), 0.02);
            EXPECT_LT(Rms(decoded, 150 * perMs, 190 * perMs), 0.01);
        }
    }
}

TEST(RenderTest, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    const std::string log = "0\t1\n50\t0\n";
    const mode_t mask = ::umask(022);
    TempDir dir;
    dir.Write("old.wav", "old");
    ASSERT_EQ(::chmod(dir.Path("old.wav").c_str(), 0640), 0);
    for (const char* name : {"new.wav", "old.wav"})
        EXPECT_FALSE(render::RenderLogToFile(keylog::TextLog(log), dir.Path(name), 8000)) << name;
    ::umask(mask);

    const std::size_t length = Render(log, 8000).size();
    for (const auto& [name, mode] : {std::pair{"new.wav", 0644u}, std::pair{"old.wav", 0640u}}) {
        SCOPED_TRACE(name);
        struct stat info {};
        ASSERT_EQ(::stat(dir.Path(name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(ReadSoundFile(dir.Path(name)).samples.size(), length);
    }
    EXPECT_EQ(dir.Entries(), 2u) << "no temporary file is left";
}

TEST(RenderTest, RefusalsLeaveNoFileAndTheTargetUntouched) {
    const std::string playable = "0\t1\n100\t0\n";
    const struct {
        const char* name;
        std::string target;
        int rate;
        std::function<void(const TempDir&)> prepare;
        std::error_code expected;
    } cases[] = {
        {"unknown extension", "out.aiff", 8000, {}, render::RenderError::UnsupportedFormat},
        {"no extension", "out", 8000, {}, render::RenderError::UnsupportedFormat},
        {"rate not a multiple of 8000", "out.wav", 44100, {}, render::RenderError::UnsupportedRate},
        {"rate above 96000", "out.wav", 104000, {}, render::RenderError::UnsupportedRate},
        {"rate 0", "out.wav", 0, {}, render::RenderError::UnsupportedRate},
        {"negative rate", "out.wav", -8000, {}, render::RenderError::UnsupportedRate},
        {"folder not writable", "out.wav", 8000,
         [](const TempDir& dir) { ::chmod(dir.Path("").c_str(), 0555); },
         std::make_error_code(std::errc::permission_denied)},
        {"target read-only", "out.wav", 8000,
         [](const TempDir& dir) {
             dir.Write("out.wav", "old");
             ::chmod(dir.Path("out.wav").c_str(), 0444);
         },
         std::make_error_code(std::errc::permission_denied)},
        {"target a folder", "out.wav", 8000,
         [](const TempDir& dir) { ::mkdir(dir.Path("out.wav").c_str(), 0755); },
         std::make_error_code(std::errc::is_a_directory)},
        {"target a pipe", "out.wav", 8000,
         [](const TempDir& dir) { ::mkfifo(dir.Path("out.wav").c_str(), 0644); },
         std::make_error_code(std::errc::operation_not_supported)},
        {"folder missing",
         "missing/out.wav",
         8000,
         {},
         std::make_error_code(std::errc::no_such_file_or_directory)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.prepare)
            c.prepare(dir);
        const std::size_t before = dir.Entries();
        std::error_code error;
        {
            const testing_support::FilePermissionsApply asAUser;
            error = render::RenderLogToFile(keylog::TextLog(playable), dir.Path(c.target), c.rate);
        }
        EXPECT_EQ(error, c.expected) << error.message();
        EXPECT_FALSE(error.message().empty());
        ::chmod(dir.Path("").c_str(), 0755);
        EXPECT_EQ(dir.Entries(), before);
        if (std::filesystem::is_regular_file(dir.Path("out.wav"))) {
            EXPECT_EQ(dir.Read("out.wav"), "old");
        }
    }
}

TEST(RenderTest, AFailedWriteRemovesTheUnfinishedFileAndSaysWhy) {
    TempDir dir;
    // The file may not grow past 4 KiB: the writes fail midway, as on a full disk.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::error_code error =
        render::RenderLogToFile(keylog::TextLog("0\t1\n1000\t0\n"), dir.Path("out.wav"), 48000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(error, std::errc::file_too_large) << error.message();
    EXPECT_EQ(dir.Entries(), 0u);
}

TEST(RenderTest, MpegRatesAreTheFormatsOwn) {
    SF_INFO mp3{};
    mp3.samplerate = 48000;
    mp3.channels = 1;
    mp3.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    if (!sf_format_check(&mp3))
        GTEST_SKIP() << "this libsndfile writes no MPEG";
    for (int rate = 8000; rate <= 96000; rate += 8000) {
        SCOPED_TRACE(rate);
        const bool held = rate <= 48000 && rate != 40000;
        TempDir dir;
        const std::error_code error =
            render::RenderLogToFile(keylog::TextLog("0\t1\n20\t0\n"), dir.Path("out.mp3"), rate);
        if (held) {
            EXPECT_FALSE(error) << error.message();
            EXPECT_EQ(ReadSoundFile(dir.Path("out.mp3")).info.samplerate, rate);
        } else {
            EXPECT_EQ(error, render::RenderError::RateNotInFormat);
        }
        EXPECT_EQ(dir.Entries(), held ? 1u : 0u);
    }
}

TEST(RenderTest, CancelLeavesNoFileAndTheTargetUntouched) {
    const std::string log = "0\t1\n30\t0\n2000\t1\n3200\t0\n";
    for (const int cancelAt : {1, 4}) {
        SCOPED_TRACE("cancelled at call " + std::to_string(cancelAt));
        int calls = 0;
        const render::Progress progress = [&](std::int64_t, std::int64_t) {
            return ++calls < cancelAt;
        };
        TempDir dir;
        dir.Write("out.wav", "old");
        EXPECT_EQ(
            render::RenderLogToFile(keylog::TextLog(log), dir.Path("out.wav"), 48000, progress),
            render::RenderError::Cancelled);
        EXPECT_EQ(calls, cancelAt) << "nothing is rendered after the cancel";
        EXPECT_EQ(dir.Read("out.wav"), "old");
        EXPECT_EQ(dir.Entries(), 1u);

        calls = 0;
        std::error_code error;
        EXPECT_TRUE(render::RenderLogSamples(keylog::TextLog(log), 48000, error, progress).empty());
        EXPECT_EQ(error, render::RenderError::Cancelled);
    }
}

} // namespace
