// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Plays one tone through the program's real output path (the mixer, the
// upsampler and the PortAudio stream on the default device), waits for it
// to end, and says whether an output was running. Used by the sound server
// test; without a device it must end at once, silently.
//
// play_tone MS          a timed tone of MS milliseconds
// play_tone held MS     a sidetone held for MS milliseconds, then stopped
#include "audio/AudioOutput.h"
#include "audio/ToneScheduler.h"
#include "timing/Clock.h"
#include "tone/ToneSynthesis.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const bool held = argc > 1 && std::string(argv[1]) == "held";
    const int durationMs = argc > (held ? 2 : 1) ? std::atoi(argv[held ? 2 : 1]) : 100;
    timing::SteadyClock clock;
    audio::ToneScheduler mixer(tone::Shape(), clock);
    const auto started = std::chrono::steady_clock::now();
    auto output = audio::OpenDefaultOutput(mixer);
    const double openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    std::printf("output: %s (opened in %.1f ms)\n", output->Running() ? "running" : "none", openMs);

    // The program opens its stream at start-up, long before the first tone;
    // likewise let this stream run steadily before playing.
    const auto settleUntil = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (output->Running() && mixer.RenderedSamples() < tone::kMixRate &&
           std::chrono::steady_clock::now() < settleUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    if (held) {
        const audio::ToneId tone =
            mixer.Place(audio::ToneScheduler::kNextSample, audio::ToneScheduler::kHeld);
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
        mixer.Stop(tone);
    } else {
        mixer.Place(audio::ToneScheduler::kNextSample,
                    tone::PlanTimed(durationMs).SustainSamples());
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mixer.HasWork() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Let the stream carry the tone's tail out before it stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(output->Running() ? 300 : 0));
    output->Stop();
    mixer.Shutdown();
    std::printf("late starts: %llu\n", static_cast<unsigned long long>(mixer.LateStarts()));
    return 0;
}
