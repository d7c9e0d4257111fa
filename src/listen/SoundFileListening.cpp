// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/SoundFileListening.h"

#include "listen/Listener.h"
#include "listen/LogFromEdges.h"

#include <sndfile.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace listening {

namespace {

// Frames read at a time: a few tens of milliseconds at any rate.
constexpr sf_count_t kReadFrames = 4096;
// More channels than any sound file of keying holds; a header claiming
// more is damaged.
constexpr int kMostChannels = 64;
// Rates a tone from 300 to 1500 Hz can be heard at, up to the highest any
// recorder makes; a header outside them is damaged (and 1 Hz brought to the
// working rate would make thousands of samples of each).
constexpr int kLowestRate = 4000;
constexpr int kHighestRate = 768000;

struct CloseSound {
    void operator()(SNDFILE* sound) const { sf_close(sound); }
};

} // namespace

Heard ListenToSoundFile(const std::string& path, std::optional<double> toneHz,
                        const ListenProgress& progress) {
    Heard heard;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, CloseSound> sound(
        path == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE)
                    : sf_open(path.c_str(), SFM_READ, &info));
    if (!sound) {
        heard.reason = sf_strerror(nullptr);
        return heard;
    }
    if (info.channels < 1 || info.channels > kMostChannels) {
        heard.reason =
            "the file's header is damaged (" + std::to_string(info.channels) + " channels)";
        return heard;
    }
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate) {
        heard.reason = "the sound's rate, " + std::to_string(info.samplerate) +
                       " Hz, is not one a tone can be heard at (" + std::to_string(kLowestRate) +
                       " to " + std::to_string(kHighestRate) + " Hz)";
        return heard;
    }
    Listener listener(info.samplerate, info.channels, toneHz);
    // A sound that cannot be brought to the mix rate is one this machine
    // cannot read, never a sound without a tone.
    const auto unreadable = [&heard](std::error_code error) {
        heard.outcome = Heard::Outcome::Unreadable;
        heard.reason = error.message();
        heard.log.clear();
        return heard;
    };
    if (const std::error_code error = listener.Error())
        return unreadable(error);
    LogFromEdges lines;
    std::vector<float> frames(static_cast<std::size_t>(kReadFrames * info.channels));
    std::int64_t done = 0;
    for (;;) {
        const sf_count_t read = sf_readf_float(sound.get(), frames.data(), kReadFrames);
        if (read <= 0)
            break;
        listener.Push(frames.data(), static_cast<std::size_t>(read));
        lines.Add(listener.TakeEdges(), heard.log);
        done += read;
        if (progress && !progress(done, std::max<std::int64_t>(done, info.frames))) {
            heard.outcome = Heard::Outcome::Cancelled;
            heard.log.clear();
            return heard;
        }
    }
    listener.Finish();
    if (const std::error_code error = listener.Error())
        return unreadable(error);
    lines.Add(listener.TakeEdges(), heard.log);
    heard.seconds = static_cast<double>(done) / info.samplerate;
    if (!listener.ToneFound() || heard.log.empty()) {
        heard.outcome = Heard::Outcome::NothingHeard;
        heard.reason =
            listener.ToneFound() ? "the tone is never keyed" : listener.NothingHeardReason();
        return heard;
    }
    heard.outcome = Heard::Outcome::Heard;
    heard.toneHz = listener.ToneHz();
    return heard;
}

} // namespace listening
