// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Keying read back from sound: a log rendered by our own renderer, written
// in each format and rate and spoilt the ways real recordings are, must
// listen back to the same log within a millisecond an edge.
#include "listen/Listener.h"
#include "listen/SoundFileListening.h"
#include "log/TextLog.h"
#include "render/RenderLog.h"
#include "support/HandModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;

// One line of a key log: a time in ms and the key state, written as "ms<TAB>state" by HandLog and
// the damaged-file test.
struct Line {
    long ms;
    int state;
};
// Reads number pairs until extraction fails, so an empty log gives no lines and reading stops at
// the first pair that is not two numbers.
std::vector<Line> LinesOf(const std::string& log) {
    std::vector<Line> lines;
    std::istringstream in(log);
    Line line{};
    while (in >> line.ms >> line.state)
        lines.push_back(line);
    return lines;
}

// Every line of heard where the original has it, within toleranceMs.
void ExpectSameLog(const std::string& original, const std::string& heard, long toleranceMs = 1) {
    // Lines are matched by position, so a missing or extra edge fails on the count before any time
    // is compared; states must match exactly and only times get the tolerance.
    const std::vector<Line> want = LinesOf(original), got = LinesOf(heard);
    ASSERT_EQ(got.size(), want.size()) << heard;
    long worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].state, want[i].state) << "line " << i;
        // Only the worst time difference is kept, with its index, so a failure names the one line
        // furthest off rather than every line that differs.
        if (std::abs(got[i].ms - want[i].ms) > worst) {
            worst = std::abs(got[i].ms - want[i].ms);
            worstAt = i;
        }
    }
    EXPECT_LE(worst, toleranceMs) << "line " << worstAt << ": " << got[worstAt].ms << " for "
                                  << want[worstAt].ms;
}

// A hand's keying with a long silence in the middle: it stays a space.
std::string HandLog() {
    testing_support::Hand hand;
    hand.wpm = 22;
    hand.jitter = 0.1;
    std::string log = testing_support::KeyByHand("CQ TEST DE", hand).log;
    const std::vector<Line> first = LinesOf(log);
    // The second keying is shifted to start 7000 ms after the last line of the first, so the gap
    // between them is longer than the 5000 ms the damaged-file test searches for; for example, a
    // first part ending at 4000 ms puts the second part's times from 11000 ms on.
    const long restart = first.back().ms + 7000;
    for (const Line& line : LinesOf(testing_support::KeyByHand("PARIS 73", hand).log))
        log += std::to_string(line.ms + restart) + "\t" + std::to_string(line.state) + "\n";
    return log;
}

std::vector<float> Rendered(const std::string& log, int rate) {
    std::error_code error;
    std::vector<float> samples = render::RenderLogSamples(keylog::TextLog(log), rate, error);
    // A render error fails the test but the samples are still returned, so the caller goes on with
    // whatever was rendered.
    EXPECT_FALSE(error) << error.message();
    return samples;
}

// Writes frames (interleaved) in the format given.
void WriteSound(const std::string& path, const std::vector<float>& frames, int rate, int channels,
                int format) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    // Clipping makes float samples beyond full scale saturate when written to integer formats,
    // which matters for the DC offset case, where 0.9 plus 0.3 reaches 1.2.
    sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // libsndfile counts frames, not samples: with two channels, 2000 interleaved floats are
    // written as 1000 frames.
    sf_writef_float(sound, frames.data(), sf_count_t(frames.size()) / channels);
    sf_close(sound);
}

// An empty toneHz leaves the listener to find the tone's frequency itself; a value fixes the
// frequency it listens at.
listening::Heard Listen(const std::string& path, std::optional<double> toneHz = {}) {
    return listening::ListenToSoundFile(path, toneHz);
}

TEST(ListenTest, ARenderedLogListensBackAtEveryRateAndFormat) {
    const std::string log = HandLog();
    const struct {
        const char* name;
        int rate;
        int format;
    } cases[] = {
        {"a.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"a.wav", 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"a.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"a.wav", 96000, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"a.wav", 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {"a.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"a.flac", 48000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"a.ogg", 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"a.mp3", 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.rate) + " Hz, format " +
                     std::to_string(c.format));
        SF_INFO wanted{};
        wanted.samplerate = c.rate;
        wanted.channels = 1;
        wanted.format = c.format;
        // Formats this build of libsndfile cannot write are skipped rather than failed.
        if (!sf_format_check(&wanted))
            continue; // this library writes no such file
        // Each case gets its own directory, so the repeated name "a.wav" never meets a file from
        // an earlier case.
        TempDir dir;
        WriteSound(dir.Path(c.name), Rendered(log, c.rate), c.rate, 1, c.format);
        const listening::Heard heard = Listen(dir.Path(c.name));
        ASSERT_EQ(heard.outcome, listening::Heard::Outcome::Heard) << heard.reason;
        // The listener must find the renderer's 800 Hz tone within 2 Hz at every rate and format.
        EXPECT_NEAR(heard.toneHz, 800, 2);
        ExpectSameLog(log, heard.log);
    }
}

// The rendering at 48 kHz spoilt one way.
using Spoil = std::function<void(std::vector<float>&)>;

TEST(ListenTest, WhatRealRecordingsSufferCostsNoEdge) {
    const std::string log = HandLog();
    constexpr int kRate = 48000;
    const struct {
        const char* name;
        Spoil spoil;
    } cases[] = {
        {"clipped hard",
         [](std::vector<float>& samples) {
             for (float& sample : samples)
                 sample = std::clamp(sample * 20, -0.9f, 0.9f);
         }},
        {"a DC offset",
         [](std::vector<float>& samples) {
             for (float& sample : samples)
                 sample += 0.3f;
         }},
        {"clicks in the gaps",
         [](std::vector<float>& samples) {
             // Full-scale single samples, in the long silence and at the start.
             for (const double seconds : {0.02, 5.0, 6.0, 7.5})
                 samples[std::size_t(seconds * kRate)] = 1.0f;
         }},
        {"quiet, under hiss",
         [](std::vector<float>& samples) {
             // A fixed seed makes the hiss the same on every run; the signal is cut to a thirtieth
             // of its level under noise with a standard deviation of 0.001.
             std::mt19937 random(7);
             std::normal_distribution<float> hiss(0, 0.001f);
             for (float& sample : samples)
                 sample = sample / 30 + hiss(random);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> samples = Rendered(log, kRate);
        // Sound before the first key-down, as a recording has.
        samples.insert(samples.begin(), kRate / 2, 0.0f);
        c.spoil(samples);
        TempDir dir;
        WriteSound(dir.Path("a.wav"), samples, kRate, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        const listening::Heard heard = Listen(dir.Path("a.wav"));
        ASSERT_EQ(heard.outcome, listening::Heard::Outcome::Heard) << heard.reason;
        ExpectSameLog(log, heard.log);
    }
}

TEST(ListenTest, OfTwoChannelsTheOneWithTheTonesIsHeard) {
    const std::string log = HandLog();
    constexpr int kRate = 44100;
    const std::vector<float> tone = Rendered(log, kRate);
    // The keying on one channel; on the other a steady weaker whistle 300 Hz
    // off, or the same keying (a mono recording in stereo).
    for (const int keyed : {0, 1}) {
        for (const bool both : {false, true}) {
            SCOPED_TRACE("keyed on channel " + std::to_string(keyed) + (both ? ", both" : ""));
            // Frame i occupies floats 2i and 2i+1; keyed picks which of the two carries the
            // rendered keying.
            std::vector<float> frames(tone.size() * 2);
            for (std::size_t i = 0; i < tone.size(); ++i) {
                // A steady 1100 Hz whistle at amplitude 0.05, 300 Hz above the keyed tone, which
                // the listener must not choose.
                const float whistle =
                    0.05f * float(std::sin(2 * std::numbers::pi * 1100 * i / kRate));
                frames[2 * i + std::size_t(keyed)] = tone[i];
                frames[2 * i + std::size_t(1 - keyed)] = both ? tone[i] : whistle;
            }
            TempDir dir;
            WriteSound(dir.Path("a.wav"), frames, kRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            const listening::Heard heard = Listen(dir.Path("a.wav"));
            ASSERT_EQ(heard.outcome, listening::Heard::Outcome::Heard) << heard.reason;
            EXPECT_NEAR(heard.toneHz, 800, 2);
            ExpectSameLog(log, heard.log);
        }
    }
}

TEST(ListenTest, ATonesFrequencyIsFoundOrTakenAsGiven) {
    const std::string log = HandLog();
    constexpr int kRate = 48000;
    TempDir dir;
    WriteSound(dir.Path("a.wav"), Rendered(log, kRate), kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 790 Hz is 10 Hz off the rendered tone and is still close enough to hear every edge.
    const listening::Heard given = Listen(dir.Path("a.wav"), 790.0);
    ASSERT_EQ(given.outcome, listening::Heard::Outcome::Heard) << given.reason;
    ExpectSameLog(log, given.log);
    const listening::Heard elsewhere = Listen(dir.Path("a.wav"), 1200.0);
    // At 1200 Hz, where nothing was rendered, the result is NothingHeard and the reason names the
    // given frequency.
    EXPECT_EQ(elsewhere.outcome, listening::Heard::Outcome::NothingHeard);
    EXPECT_EQ(elsewhere.reason, "no tone at 1200 Hz stands out of the noise");
}

TEST(ListenTest, NothingToHearOrNoSoundAtAllIsSaidSo) {
    constexpr int kRate = 16000;
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0, 0.1f);
    // Four seconds of Gaussian noise, seeded so it repeats.
    std::vector<float> hiss(kRate * 4);
    for (float& sample : hiss)
        sample = noise(random);
    std::vector<float> speechLike(kRate * 4);
    for (std::size_t i = 0; i < speechLike.size(); ++i) {
        // A sweep up and down: never steady.
        const double t = double(i) / kRate;
        // The phase 2π(400t + 150t²) gives an instantaneous frequency of 400 + 300t Hz, for
        // example 1000 Hz at 2 s and 1600 Hz at 4 s, so no frequency is held.
        speechLike[i] = 0.3f * float(std::sin(2 * std::numbers::pi * (400 * t + 150 * t * t)));
    }
    const struct {
        const char* name;
        std::vector<float> samples;
        listening::Heard::Outcome outcome;
        std::string reason;
    } cases[] = {
        {"silence", std::vector<float>(kRate * 3), listening::Heard::Outcome::NothingHeard,
         "the sound is silent"},
        {"noise", hiss, listening::Heard::Outcome::NothingHeard,
         "no steady tone from 300 Hz to 1500 Hz stands out of the noise"},
        {"a sweep", speechLike, listening::Heard::Outcome::NothingHeard,
         "no steady tone from 300 Hz to 1500 Hz stands out of the noise"},
        {"no samples", {}, listening::Heard::Outcome::NothingHeard, "the sound is silent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteSound(dir.Path("a.wav"), c.samples, kRate, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        const listening::Heard heard = Listen(dir.Path("a.wav"));
        EXPECT_EQ(heard.outcome, c.outcome);
        EXPECT_EQ(heard.reason, c.reason);
        EXPECT_EQ(heard.log, "");
    }
}

TEST(ListenTest, ADamagedFileIsHeardAsFarAsItGoesAndNoSoundIsRefused) {
    const std::string log = HandLog();
    constexpr int kRate = 8000;
    TempDir dir;
    WriteSound(dir.Path("whole.wav"), Rendered(log, kRate), kRate, 1,
               SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Cut off in the long silence: the first part is all there.
    const std::string whole = dir.Read("whole.wav");
    const std::vector<Line> lines = LinesOf(log);
    long cutMs = 0;
    // Takes the first gap over 5000 ms between consecutive lines and cuts 2000 ms after the line
    // before it, inside the silence, so no mark is split.
    for (std::size_t i = 1; i < lines.size() && cutMs == 0; ++i)
        if (lines[i].ms - lines[i - 1].ms > 5000)
            cutMs = lines[i - 1].ms + 2000;
    // Keeps 44 header bytes plus 2 bytes per 16-bit mono sample at 8 samples per ms; a cutMs of
    // 6000 keeps 44 + 96000 bytes.
    dir.Write("cut.wav", whole.substr(0, 44 + 2 * std::size_t(cutMs) * kRate / 1000));
    const listening::Heard heard = Listen(dir.Path("cut.wav"));
    ASSERT_EQ(heard.outcome, listening::Heard::Outcome::Heard) << heard.reason;
    std::string firstPart;
    // The expected log is only the lines before the cut; nothing from the second keying may be
    // heard.
    for (const Line& line : lines)
        if (line.ms < cutMs)
            firstPart += std::to_string(line.ms) + "\t" + std::to_string(line.state) + "\n";
    ExpectSameLog(firstPart, heard.log);

    // A text file, an empty file, a header cut to 20 bytes and a file that does not exist must all
    // be Unreadable with a reason.
    dir.Write("text.wav", "0\t1\n100\t0\n");
    dir.Write("empty.wav", "");
    dir.Write("header.wav", whole.substr(0, 20));
    for (const char* name : {"text.wav", "empty.wav", "header.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        const listening::Heard refused = Listen(dir.Path(name));
        EXPECT_EQ(refused.outcome, listening::Heard::Outcome::Unreadable);
        EXPECT_FALSE(refused.reason.empty());
    }
}

TEST(ListenTest, EdgesComeOutWhileTheSoundStillStreamsIn) {
    // Fed in blocks as a sound input gives them, an edge is out within the
    // listener's lag once the tone has been found.
    const std::string log = HandLog();
    constexpr int kRate = 48000;
    const std::vector<float> samples = Rendered(log, kRate);
    listening::Listener listener(kRate, 1);
    // 480 samples is 10 ms at 48 kHz; any remainder smaller than a block is never pushed.
    constexpr std::size_t kBlock = 480;
    std::size_t given = 0;
    double worstLag = 0, allowedLag = 0;
    int edges = 0;
    for (; given + kBlock <= samples.size(); given += kBlock) {
        listener.Push(samples.data() + given, kBlock);
        for (const listening::HeardEdge& edge : listener.TakeEdges()) {
            ++edges;
            // Lag is counted only for edges after 12 s, once the tone search is over; it is the
            // end of the sound pushed so far minus the edge's time.
            if (edge.Seconds() > 12) { // well after the search
                worstLag = std::max(worstLag, double(given + kBlock) / kRate - edge.Seconds());
                // The resampler gives out what it makes a transform block at a time.
                allowedLag =
                    std::max(allowedLag, listener.LagSeconds() + 0.02 + double(kBlock) / kRate);
            }
        }
    }
    // Finish lets out the edges still held back, so the total must equal the log's line count.
    listener.Finish();
    edges += int(listener.TakeEdges().size());
    EXPECT_EQ(edges, int(LinesOf(log).size()));
    EXPECT_LE(worstLag, allowedLag);
    // Besides staying within the computed allowance, the lag must also stay under 150 ms in
    // absolute terms.
    EXPECT_LT(worstLag, 0.15) << "a sound input's edge shows soon";
}

} // namespace
