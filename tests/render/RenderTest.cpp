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
#include "render/RenderPlan.h"
#include "render/SoundFile.h"
#include "support/CaptureOutput.h"
#include "support/FilePermissionsApply.h"
#include "support/FileSizeCap.h"
#include "support/ManualTimers.h"
#include "support/TempDir.h"
#include "tone/ToneSynthesis.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

namespace {

using testing_support::FileSizeCap;
using testing_support::TempDir;

// Dense keying: 1 ms down, 1 ms up, longer than the player's lookahead.
std::string DenseLog() {
    // Builds 1201 lines, one per millisecond from 0 to 1200, alternating key-down on even and
    // key-up on odd milliseconds, so every tone lasts 1 ms. The line at 1200 ms is a key-down with
    // nothing after it.
    std::string text;
    for (int ms = 0; ms <= 1200; ++ms)
        text += keylog::FormatLogLine(ms, ms % 2 == 0 ? 1 : 0) + "\n";
    return text;
}

// The same log played live, its mix captured by hand from log time 0 until
// well after the last tone.
struct Live {
    // Samples from the sample of log time 0 onward, so index 0 lines up with the rendering's first
    // sample.
    std::vector<float> mix;
    std::uint64_t tonesPlaced = 0;
};
// Walks the player over the log with manual timers, advancing the hand-paced output by exactly the
// time each step asks for. It then drains the scheduler and adds 500 ms of silence, so the live
// mix is longer than any rendering of the same log.
Live PlayLive(const std::string& text) {
    // Members are initialised in declaration order, and each one is built from earlier ones: the
    // scheduler uses the clock, and the capture and the player use the scheduler. Reordering them
    // would hand out references to objects not yet constructed.
    struct Path {
        testing_support::ManualTimers clock;
        audio::ToneScheduler tones{tone::Shape(), clock};
        testing_support::CaptureOutput capture{tones, testing_support::CaptureOutput::Pace::Manual};
        playback::Player player{tones, clock};
    };
    const auto live = std::make_unique<Path>();
    const keylog::TextLog log(text);
    live->player.Start();
    // Each Walk places what is due and reports when the next step is due; the loop ends once the
    // player says the log is finished.
    for (;;) {
        const playback::Player::Step step = live->player.Walk(log);
        if (step.finished)
            break;
        // Renders the mix up to the player's next due time before it walks again, so tones are
        // captured in the order and at the times the player placed them.
        live->capture.AdvanceMs(step.nextInMs);
    }
    // Keeps rendering whole blocks until no tone is sounding, so the last release is captured to
    // its end.
    while (live->tones.HasWork())
        live->capture.Advance(testing_support::CaptureOutput::kBlock);
    // Extra silence past the last release, so the expected mix can cover a rendering's silent
    // tail.
    live->capture.AdvanceMs(500);
    const std::vector<float> mix = live->capture.Mix();
    // Drops whatever the output rendered before the player's log time 0, aligning the live mix
    // with the offline rendering.
    return {std::vector<float>(mix.begin() + live->player.SampleOf(0), mix.end()),
            live->player.TonesPlaced()};
}

// Runs the live mix through the same upsampler the rendering uses, giving factor output samples
// per input sample. For example, 1000 mix samples at factor 6 become 6000.
std::vector<float> Upsampled(const std::vector<float>& mix, int factor) {
    audio::Upsampler upsampler(factor);
    std::vector<float> out(mix.size() * static_cast<std::size_t>(factor));
    upsampler.Process(mix.data(), static_cast<int>(mix.size()), out.data());
    return out;
}

// Reports a rendering error as a non-fatal test failure and still returns the samples, so callers
// can go on comparing.
std::vector<float> Render(const std::string& text, int rate,
                          const render::Progress& progress = {}) {
    std::error_code error;
    std::vector<float> samples =
        render::RenderLogSamples(keylog::TextLog(text), rate, error, progress);
    EXPECT_FALSE(error) << error.message();
    return samples;
}

// Index of the first non-zero sample at or after from, or -1 if everything from there is exactly
// zero.
std::int64_t FirstSoundAfter(const std::vector<float>& samples, std::size_t from) {
    for (std::size_t i = from; i < samples.size(); ++i)
        if (samples[i] != 0.0f)
            return static_cast<std::int64_t>(i);
    return -1;
}

// One past the last non-zero sample, or 0 for an empty or all-zero vector. For example, {0, 1, 0,
// 0} gives 2.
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
    // Each log is played live once and compared at every rate, since the live mix does not depend
    // on the output rate.
    for (const auto& [name, log] : logs) {
        const Live live = PlayLive(log);
        for (const int rate : {8000, 48000, 96000}) {
            SCOPED_TRACE(name + " at " + std::to_string(rate) + " Hz");
            // Assumes the live mix runs at 8000 Hz: 48000 Hz gives a factor of 6, 96000 Hz gives
            // 12, and 8000 Hz gives 1, which compares the mix itself.
            const int factor = rate / 8000;
            const std::vector<float> rendered = Render(log, rate);
            const std::vector<float> expected = Upsampled(live.mix, factor);
            // The rendering may stop before the live capture's 500 ms of extra silence. This check
            // also keeps the element-wise comparison from reading past expected's end.
            ASSERT_LE(rendered.size(), expected.size());
            ASSERT_GT(AfterLastSound(rendered), 0u);
            // An exact float comparison, not a tolerance: the offline path must produce
            // bit-identical samples to the live path upsampled.
            EXPECT_TRUE(std::equal(rendered.begin(), rendered.end(), expected.begin()));
            EXPECT_EQ(AfterLastSound(expected), AfterLastSound(rendered))
                << "the last release is whole, the filter's last sample included";
            // At most a tenth of a second of silence after the last sound, for example 4800
            // samples at 48000 Hz.
            EXPECT_LE(rendered.size() - AfterLastSound(rendered), std::size_t(rate) / 10)
                << "the tail is short";
        }
    }
}

TEST(RenderTest, ToneIs800HzWhereTheKeyIsDownFromLogTimeZero) {
    constexpr int kRate = 48000;
    // 48 samples per millisecond at 48000 Hz.
    constexpr auto kPerMs = std::size_t(kRate / 1000);
    const std::vector<float> samples = Render("0\t1\n300\t0\n600\t1\n900\t0\n", kRate);
    // The rendering covers the last key-up at 900 ms but stops within the next 100 ms.
    ASSERT_GE(samples.size(), 900 * kPerMs);
    EXPECT_LT(samples.size(), 1000 * kPerMs);

    EXPECT_LT(FirstSoundAfter(samples, 0), std::int64_t(kPerMs)) << "log time 0 is the start";
    // Integer division turns the sample index of the second tone's first sound into a millisecond,
    // which must be 600.
    EXPECT_EQ(FirstSoundAfter(samples, 350 * kPerMs) / std::int64_t(kPerMs), 600);

    // 200 ms in the middle of the first key-down: 320 cycles of 800 Hz.
    int crossings = 0;
    float peak = 0;
    // Starting 50 ms in keeps i - 1 valid and leaves the tone's start ramp outside the window. 200
    // ms of 800 Hz is 160 cycles, and each cycle changes sign twice, hence 320 crossings.
    for (std::size_t i = 50 * kPerMs; i < 250 * kPerMs; ++i) {
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        peak = std::max(peak, std::abs(samples[i]));
    }
    EXPECT_NEAR(crossings, 2 * 160, 2);
    // The full-scale peak is kAmplitude scaled by 1/128.
    EXPECT_NEAR(peak, float(tone::kAmplitude) / 128, 0.02);
    // The slice from 320 to 580 ms lies between the first release and the second key-down, and
    // must hold only exact zeros.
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
    // The final report gives done and total both equal to the number of samples returned.
    EXPECT_EQ(calls.back(), (std::pair{size, size}));
    EXPECT_NEAR(double(calls.front().second), double(size), size * 0.02)
        << "the first estimate is already close";
    // Done never goes backward, and never exceeds the total that is reported with it.
    for (std::size_t i = 1; i < calls.size(); ++i) {
        EXPECT_LE(calls[i - 1].first, calls[i].first);
        EXPECT_LE(calls[i].first, calls[i].second);
    }
}

// For each log the live player places no tone. Offline rendering must agree: no samples, a
// NothingToPlay error, and no file created.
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
        // A fresh directory per log, so the entry count sees only what this case wrote.
        TempDir dir;
        EXPECT_EQ(render::RenderLogToFile(keylog::TextLog(log), dir.Path("out.wav"), 8000),
                  render::RenderError::NothingToPlay);
        EXPECT_EQ(dir.Entries(), 0u);
    }
}

// The format as libsndfile reports it on reading, and the samples read back as 16-bit values,
// interleaved if there were several channels.
struct SoundFile {
    SF_INFO info{};
    std::vector<short> samples;
};
// Reads a whole sound file. If it fails to open, it records a non-fatal failure and returns a
// zeroed info with no samples.
SoundFile ReadSoundFile(const std::string& path) {
    SoundFile file;
    SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
    if (sound == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return file;
    }
    // Sizes the buffer to the header's frame count times its channels.
    file.samples.resize(static_cast<std::size_t>(file.info.frames * file.info.channels));
    // Shrinks the buffer to what sf_read_short actually returned, so a short read leaves no
    // trailing zeros that would look like samples.
    file.samples.resize(static_cast<std::size_t>(
        sf_read_short(sound, file.samples.data(), static_cast<sf_count_t>(file.samples.size()))));
    sf_close(sound);
    return file;
}

// Root mean square over [from, to). The range must be non-empty, or the division is by zero.
double Rms(const std::vector<double>& values, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += values[i] * values[i];
    return std::sqrt(sum / double(to - from));
}

TEST(RenderTest, WrittenFilesReadBackAsRendered) {
    const std::string log = "0\t1\n120\t0\n200\t1\n260\t0\n";
    // The format is the one expected when read back. "OUT.WAV" checks that an upper-case extension
    // still yields a 16-bit WAV.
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
        // Asks libsndfile whether it can write this format. If not, the rendering must refuse with
        // UnsupportedFormat and leave the directory empty.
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
        // Exactly one entry, the target: whatever the writer used along the way is gone.
        EXPECT_EQ(dir.Entries(), 1u) << "no temporary file is left";
        const std::vector<float> rendered = Render(log, c.rate);
        const SoundFile file = ReadSoundFile(dir.Path(c.name));
        EXPECT_EQ(file.info.samplerate, c.rate);
        EXPECT_EQ(file.info.channels, 1);
        EXPECT_EQ(file.info.format, c.format);
        if (c.lossless) {
            // Lossless formats keep every sample, and each must be within two steps of 16-bit
            // quantisation of the float rendering.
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
            // 20 to 100 ms lies inside the first key-down (0 to 120 ms), away from its ramps, so
            // the level must match within 0.02.
            EXPECT_NEAR(Rms(decoded, 20 * perMs, 100 * perMs),
                        Rms(expected, 20 * perMs, 100 * perMs), 0.02);
            // 150 to 190 ms lies between the release at 120 ms and the next key-down at 200 ms, so
            // it must be nearly silent.
            EXPECT_LT(Rms(decoded, 150 * perMs, 190 * perMs), 0.01);
        }
    }
}

TEST(RenderTest, ANewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn) {
    const std::string log = "0\t1\n50\t0\n";
    // With umask 022, a newly created file gets 0666 minus 022, that is 0644. The old mask is
    // saved so it can be put back.
    const mode_t mask = ::umask(022);
    TempDir dir;
    dir.Write("old.wav", "old");
    // The existing target is given 0640, a mode the umask alone would not produce, so keeping it
    // shows the replacement preserved it.
    ASSERT_EQ(::chmod(dir.Path("old.wav").c_str(), 0640), 0);
    for (const char* name : {"new.wav", "old.wav"})
        EXPECT_FALSE(render::RenderLogToFile(keylog::TextLog(log), dir.Path(name), 8000)) << name;
    ::umask(mask);

    const std::size_t length = Render(log, 8000).size();
    for (const auto& [name, mode] : {std::pair{"new.wav", 0644u}, std::pair{"old.wav", 0640u}}) {
        SCOPED_TRACE(name);
        struct stat info {};
        ASSERT_EQ(::stat(dir.Path(name).c_str(), &info), 0);
        // 07777 keeps the permission bits along with setuid, setgid and sticky, and drops the
        // file-type bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(ReadSoundFile(dir.Path(name)).samples.size(), length);
    }
    // Only the two targets remain.
    EXPECT_EQ(dir.Entries(), 2u) << "no temporary file is left";
}

TEST(RenderTest, RefusalsLeaveNoFileAndTheTargetUntouched) {
    const std::string playable = "0\t1\n100\t0\n";
    // Each case may prepare the directory before the call. The cases show rates from 8000 to
    // 192000 Hz are accepted and anything outside is refused as UnsupportedRate.
    const struct {
        const char* name;
        std::string target;
        int rate;
        std::function<void(const TempDir&)> prepare;
        std::error_code expected;
    } cases[] = {
        {"unknown extension", "out.aiff", 8000, {}, render::RenderError::UnsupportedFormat},
        {"no extension", "out", 8000, {}, render::RenderError::UnsupportedFormat},
        {"rate below 8000", "out.wav", 7999, {}, render::RenderError::UnsupportedRate},
        {"rate above 192000", "out.wav", 192001, {}, render::RenderError::UnsupportedRate},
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
        // Counts entries after preparation, so a refusal must leave exactly what the case set up.
        const std::size_t before = dir.Entries();
        std::error_code error;
        {
            // The call runs while asAUser is alive; that object is destroyed before the folder's
            // mode is restored below.
            const testing_support::FilePermissionsApply asAUser;
            error = render::RenderLogToFile(keylog::TextLog(playable), dir.Path(c.target), c.rate);
        }
        EXPECT_EQ(error, c.expected) << error.message();
        EXPECT_FALSE(error.message().empty());
        ::chmod(dir.Path("").c_str(), 0755);
        EXPECT_EQ(dir.Entries(), before);
        // Where the target existed as a regular file, its content must still be the prepared
        // "old".
        if (std::filesystem::is_regular_file(dir.Path("out.wav"))) {
            EXPECT_EQ(dir.Read("out.wav"), "old");
        }
    }
}

TEST(RenderTest, AFailedWriteRemovesTheUnfinishedFileAndSaysWhy) {
    TempDir dir;
    // The file may not grow past 4 KiB: the writes fail midway, as on a full disk.
    struct rlimit saved {};
    // The current file-size limit is saved so it can be restored after the call.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of the signal ending
    // the test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // One second at 48000 Hz in 16-bit mono is 96000 bytes of data, far past 4096, so the writes
    // fail partway through.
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
    for (const int rate :
         {8000, 11025, 12000, 16000, 22050, 24000, 32000, 40000, 44100, 48000, 88200, 96000}) {
        SCOPED_TRACE(rate);
        // Among the listed rates, those at or below 48000 Hz, except 40000, are expected to be
        // written as MP3. The rest must be refused as RateNotInFormat.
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
        // Returns false on call number cancelAt. With 1 the very first report cancels; with 4,
        // three reports continue and the fourth cancels.
        const render::Progress progress = [&](std::int64_t, std::int64_t) {
            return ++calls < cancelAt;
        };
        TempDir dir;
        dir.Write("out.wav", "old");
        EXPECT_EQ(
            render::RenderLogToFile(keylog::TextLog(log), dir.Path("out.wav"), 48000, progress),
            render::RenderError::Cancelled);
        // No further progress call is made after the one that cancelled.
        EXPECT_EQ(calls, cancelAt) << "nothing is rendered after the cancel";
        // The prepared target keeps its content, and no other entry appears.
        EXPECT_EQ(dir.Read("out.wav"), "old");
        EXPECT_EQ(dir.Entries(), 1u);

        // The same callback is reused for the in-memory path, so its count starts again from zero.
        calls = 0;
        std::error_code error;
        EXPECT_TRUE(render::RenderLogSamples(keylog::TextLog(log), 48000, error, progress).empty());
        EXPECT_EQ(error, render::RenderError::Cancelled);
    }
}

// A log of one short tone and another that ends at lastMs.
std::string LogEndingAt(std::int64_t lastMs) {
    // One tone from 0 to 100 ms, and another from lastMs - 100 to lastMs. For example, 5000 gives
    // "0\t1\n100\t0\n4900\t1\n5000\t0\n". lastMs below 200 would make the times go backward.
    return "0\t1\n100\t0\n" + std::to_string(lastMs - 100) + "\t1\n" + std::to_string(lastMs) +
           "\t0\n";
}

constexpr std::int64_t kMsPerHour = 3'600'000;

// Asks libsndfile whether it can write this format as 48000 Hz mono.
bool CanWrite(int format) {
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = format;
    return sf_format_check(&info);
}

TEST(RenderTest, ASoundLongerThanTheLimitIsRefusedBeforeAnyFileSayingHowLong) {
    // 2147483647 ms is 2147483.6 s, or 596.5 hours. At 48000 Hz, 16-bit mono, that is 2147483.647
    // × 96000, about 206 GB; at 8000 Hz it is about 34 GB. FLAC is given as an upper bound, and
    // Ogg has no size text.
    const std::string stray = "0\t1\n2147483647\t0\n"; // a time at the 32-bit end
    const struct {
        const char* name;
        std::string log;
        const char* target;
        int rate;
        double maxHours;
        const char* length;
        const char* size;
    } cases[] = {
        {"a stray time", stray, "out.wav", 48000, render::kDefaultMaxHours, "596.5 hours",
         "about 206 GB"},
        {"a stray time at 8000 Hz", stray, "out.wav", 8000, render::kDefaultMaxHours, "596.5 hours",
         "about 34 GB"},
        {"a stray time as FLAC", stray, "out.flac", 48000, render::kDefaultMaxHours, "596.5 hours",
         "at most 206 GB"},
        {"a stray time as Ogg", stray, "out.ogg", 48000, render::kDefaultMaxHours, "596.5 hours",
         ""},
        {"just past the default", LogEndingAt(kMsPerHour * 25 / 2), "out.wav", 48000,
         render::kDefaultMaxHours, "12.5 hours", "about 4.3 GB"},
        {"a lower limit", LogEndingAt(5000), "out.wav", 48000, 0.001, "5.1 seconds",
         "about 485 kB"},
        {"a limit that is no number", LogEndingAt(5000), "out.wav", 48000,
         std::numeric_limits<double>::quiet_NaN(), "5.1 seconds", "about 485 kB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.Path(c.target);
        // SoundFormatFor gives 0 for a target this libsndfile cannot write, and such cases are
        // skipped.
        if (render::SoundFormatFor(target, c.rate) == 0)
            continue; // this library writes no such file
        render::RenderPlan plan;
        // PlanRendering fills the plan even when refusing, so the refusal can say how long and how
        // large the sound would be.
        EXPECT_EQ(render::PlanRendering(keylog::TextLog(c.log), target, c.rate, c.maxHours, plan),
                  render::RenderError::TooLong);
        EXPECT_EQ(render::DurationText(plan.Hours() * 3600), c.length);
        EXPECT_EQ(render::SizeText(plan), c.size);
        {
            // The refusal comes before any write, and the cap is held only around the call.
            const FileSizeCap cap;
            EXPECT_EQ(
                render::RenderLogToFile(keylog::TextLog(c.log), target, c.rate, {}, c.maxHours),
                render::RenderError::TooLong);
        }
        EXPECT_EQ(dir.Entries(), 0u);
    }

    // Within a raised limit the same log is written.
    TempDir dir;
    // 0.01 hours is 36 seconds, enough for the 5-second log that the lower limit refused.
    EXPECT_FALSE(render::RenderLogToFile(keylog::TextLog(LogEndingAt(5000)), dir.Path("out.wav"),
                                         8000, {}, 0.01));
    EXPECT_EQ(ReadSoundFile(dir.Path("out.wav")).samples.size(),
              Render(LogEndingAt(5000), 8000).size());
}

TEST(RenderTest, AWavThatWouldNotFitTheDiskIsRefusedBeforeAnyFile) {
    TempDir dir;
    struct statvfs status {};
    ASSERT_EQ(::statvfs(dir.Path("").c_str(), &status), 0);
    // Bytes available to an unprivileged user: the available blocks times the fragment size.
    const double free = double(status.f_bavail) * double(status.f_frsize);
    // At 96000 Hz a WAV takes 192 bytes a millisecond.
    const double lastMs = free / 192 * 1.1 + 1000;
    // Log times end at the largest 32-bit value, so a disk this roomy cannot be overfilled by a
    // log.
    if (lastMs > std::numeric_limits<std::int32_t>::max())
        GTEST_SKIP() << "more room on this disk than a keying log can fill";
    const std::string log = LogEndingAt(static_cast<std::int64_t>(lastMs));
    // A limit of 1e9 hours keeps the length check from refusing first, so any refusal comes from
    // the room check.
    constexpr double kNoLimit = 1e9;
    {
        const FileSizeCap cap;
        EXPECT_EQ(
            render::RenderLogToFile(keylog::TextLog(log), dir.Path("out.wav"), 96000, {}, kNoLimit),
            std::errc::no_space_on_device);
    }
    EXPECT_EQ(dir.Entries(), 0u);
    render::RenderPlan plan;
    EXPECT_EQ(
        render::PlanRendering(keylog::TextLog(log), dir.Path("out.wav"), 96000, kNoLimit, plan),
        std::errc::no_space_on_device);
    // On refusal the plan holds the free space and the PCM size it was compared with.
    EXPECT_GT(plan.freeBytes, 0);
    EXPECT_LT(plan.freeBytes, plan.pcmBytes);
    // A compressed file's size is the coder's: it is not judged ahead.
    if (render::SoundFormatFor("out.flac", 96000) != 0) {
        EXPECT_FALSE(render::PlanRendering(keylog::TextLog(log), dir.Path("out.flac"), 96000,
                                           kNoLimit, plan));
    }
}

// The RIFF chunk's size and the data chunk's as a WAV's header gives them,
// the data's offset, and the first four bytes and the form type.
struct WavHeader {
    // The chunk identifiers read as text, and the sizes as unsigned 32-bit values. The data offset
    // and size stay 0 if no data chunk is found.
    std::string riff, wave;
    std::uint64_t riffSize = 0, dataOffset = 0, dataSize = 0;
};
// Reads each 32-bit field by copying four bytes into an integer in the host's byte order.
WavHeader ReadWavHeader(const std::string& bytes) {
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return std::uint64_t(value);
    };
    // "RIFF" at bytes 0 to 3, its size at 4 to 7, and the form type at 8 to 11.
    WavHeader header{bytes.substr(0, 4), bytes.substr(8, 4), u32(4)};
    // Walks the chunks from byte 12. Each chunk has an 8-byte header (identifier and size), then
    // its body, then a pad byte when the size is odd. For example, a 16-byte "fmt " chunk at 12
    // leads to the next chunk at 36.
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        if (bytes.compare(at, 4, "data") == 0) {
            header.dataOffset = at + 8;
            header.dataSize = u32(at + 4);
            break;
        }
    }
    return header;
}

TEST(RenderTest, AWavsHeaderTellsItsTrueSize) {
    const std::string log = "0\t1\n120\t0\n200\t1\n260\t0\n";
    const std::vector<float> rendered = Render(log, 48000);
    struct Written {
        const char* name;
        std::function<std::error_code(const std::string& path)> write;
        int format; // as read back
    };
    const Written cases[] = {
        {"a rendering",
         [&](const std::string& path) {
             return render::RenderLogToFile(keylog::TextLog(log), path, 48000);
         },
         SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        // Written as RF64 for a length that might pass 4 GiB, it ends far
        // below: the file is closed as a WAV of the extensible kind.
        {"an RF64 that ends small",
         [&](const std::string& path) {
             // Writes the rendered samples directly as RF64, bypassing the planning that picks the
             // container.
             render::SoundFileWriter file;
             if (const std::error_code error =
                     file.Open(path, SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 48000))
                 return error;
             if (const std::error_code error = file.Write(rendered.data(), rendered.size()))
                 return error;
             return file.Finish();
         },
         SF_FORMAT_WAVEX | SF_FORMAT_PCM_16},
    };
    for (const Written& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path("out.wav");
        const std::error_code error = c.write(path);
        ASSERT_FALSE(error) << error.message();
        const std::string bytes = dir.Read("out.wav");
        const WavHeader header = ReadWavHeader(bytes);
        EXPECT_EQ(header.riff, "RIFF");
        EXPECT_EQ(header.wave, "WAVE");
        // The RIFF size counts everything after the "RIFF" tag and the size field itself, that is,
        // 8 bytes fewer than the file.
        EXPECT_EQ(header.riffSize, bytes.size() - 8);
        // Two bytes per 16-bit mono sample.
        EXPECT_EQ(header.dataSize, rendered.size() * 2);
        // The data chunk runs to the end of the file, with nothing after it.
        EXPECT_EQ(header.dataOffset + header.dataSize, bytes.size());
        const SoundFile file = ReadSoundFile(path);
        EXPECT_EQ(file.info.format, c.format);
        EXPECT_EQ(file.samples.size(), rendered.size());
    }
}

TEST(RenderTest, AWavThatMayPass4GiBIsWrittenAsRf64) {
    // A plain WAV's sizes end at 4 GiB: 12.43 hours at 48000 Hz, 6.21 at 96000.
    const struct {
        const char* target;
        int rate;
        double hours;
        int type;
    } cases[] = {
        {"out.wav", 48000, 12.4, SF_FORMAT_WAV}, {"out.wav", 48000, 12.45, SF_FORMAT_RF64},
        {"out.wav", 96000, 6.2, SF_FORMAT_WAV},  {"out.wav", 96000, 6.25, SF_FORMAT_RF64},
        {"out.wav", 8000, 74.5, SF_FORMAT_WAV},  {"out.wav", 8000, 74.6, SF_FORMAT_RF64},
        {"out.flac", 96000, 24, SF_FORMAT_FLAC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.target) + " of " + std::to_string(c.hours) + " hours at " +
                     std::to_string(c.rate) + " Hz");
        if (!CanWrite(c.type | SF_FORMAT_PCM_16))
            continue;
        TempDir dir;
        render::RenderPlan plan;
        // Hours converted to the time of the last key-up.
        const auto lastMs = static_cast<std::int64_t>(c.hours * double(kMsPerHour));
        // A 1000-hour limit keeps the length refusal out of the way. 2^32 bytes at 48000 Hz is
        // 44739 s, or 12.43 hours; at 8000 Hz it is 74.57 hours, so 74.5 fits a WAV and 74.6 does
        // not.
        const std::error_code error = render::PlanRendering(keylog::TextLog(LogEndingAt(lastMs)),
                                                            dir.Path(c.target), c.rate, 1000, plan);
        // A disk without room refuses before the container type is chosen, so such a case cannot
        // be checked here.
        if (error == std::errc::no_space_on_device)
            continue; // judged for room before the container matters
        ASSERT_FALSE(error) << error.message();
        // Only the container type is compared; the sample encoding is masked off.
        EXPECT_EQ(plan.format & SF_FORMAT_TYPEMASK, c.type);
    }
}

TEST(RenderTest, SizesAndLengthsReadAsAPersonSaysThem) {
    // Decimal units. Below 10 of a unit one decimal is kept, and from 10 up whole numbers. 999499
    // rounds to 999 kB, but 999500 would round to 1000 kB and so moves up to 1.0 MB. 9949999 gives
    // 9.9 MB, while 9950000 rounds up to 10 MB.
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {96'000, "96 kB"},
        {999'499, "999 kB"},
        {999'500, "1.0 MB"},
        {9'949'999, "9.9 MB"},
        {9'950'000, "10 MB"},
        {4'147'200'000, "4.1 GB"},
        {206'158'430'112, "206 GB"},
        {std::numeric_limits<std::int64_t>::max(), "9.2 EB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(render::BytesText(bytes), text) << bytes;
    // The same pattern holds for lengths: 5.055 s rounds to 5.1 seconds, 90 s reads as 1.5
    // minutes, and 2147483.7 s reads as 596.5 hours.
    const std::pair<double, const char*> lengths[] = {
        {0.3, "0.3 seconds"},   {1, "1 second"},
        {5.055, "5.1 seconds"}, {90, "1.5 minutes"},
        {2100, "35 minutes"},   {3600, "1 hour"},
        {43'200, "12 hours"},   {2'147'483.7, "596.5 hours"},
    };
    for (const auto& [seconds, text] : lengths)
        EXPECT_EQ(render::DurationText(seconds), text) << seconds;
}

} // namespace
