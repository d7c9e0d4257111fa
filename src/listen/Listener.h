// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "listen/EdgeSlicer.h"
#include "listen/GlitchFilter.h"
#include "listen/ToneDetector.h"
#include "listen/ToneSearch.h"
#include "resample/Resampler.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace listening {

// Turns sound into key edges, streaming: in constant memory however long
// the sound, a block at a time as it comes from a file or a sound input.
//
// The sound is brought to the mix rate; its first seconds are held
// while the tone is looked for in each channel and in their mix (the
// strongest steady tone wins, or the one given); from then on the chosen
// signal is detected narrow-band and keyed on its envelope. Each edge's
// time is corrected for the detector's delay, so it is the sound's own.
class Listener {
public:
    // rate: the sound's sample rate; channels: interleaved in each frame.
    // toneHz: the tone to listen for; nothing to find it.
    Listener(int rate, int channels, std::optional<double> toneHz = std::nullopt);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Why it hears nothing: the sound cannot be brought to the mix rate (the
    // resampler could not be made, or it failed). Nothing is heard from then on.
    std::error_code Error() const { return resampler_ ? resampler_->Error() : std::error_code(); }

    // Takes frames (count of them, each of `channels` samples).
    void Push(const float* frames, std::size_t count);
    // The sound has ended: what is held is heard and every edge given out
    // (a key down at the end is let up there).
    void Finish();

    // The edges settled since the last call, oldest first.
    std::vector<HeardEdge> TakeEdges();

    // The tone listened to, once found; its frequency as followed now.
    bool ToneFound() const { return detector_ != nullptr; }
    double ToneHz() const;
    // After Finish with no tone found: why, for a person.
    std::string NothingHeardReason() const;

    // How long the listener holds the sound now before an edge in it is
    // given out, at most: the search's seconds at the start, then this.
    double LagSeconds() const;

private:
    struct Candidate {
        ToneSearch search;
        std::vector<float> block; // the block being filled
    };
    void Work(const float* frames, std::size_t count);
    void Search(const float* frames, std::size_t count);
    // The candidate with the tone, when one stood out in leastBlocks.
    std::optional<std::size_t> BestCandidate(int leastBlocks) const;
    // Listens to the candidate from now on, at its tone or the one given.
    void Decide(std::size_t candidate);
    void Detect(float sample);
    // Hands the slicer's edges to the glitch filter.
    void PassRawEdges();
    // A frame's sample of a candidate: 0 the mix, 1 and 2 a pair's channels.
    float SampleOf(const float* frame, std::size_t candidate) const;
    void GiveOut(double settledBefore);
    double EdgeLagSamples() const;

    int rate_, channels_;
    std::optional<double> toneHz_;
    std::unique_ptr<resample::Resampler> resampler_; // unless the sound is at the mix rate
    bool finished_ = false;
    double peak_ = 0; // the loudest sample heard, of any channel

    // While searching: one search per candidate signal, and the frames held.
    std::vector<Candidate> candidates_;
    std::deque<float> held_; // interleaved frames at the mix rate
    std::int64_t droppedFrames_ = 0;

    // Once found.
    std::size_t chosen_ = 0; // the candidate listened to
    std::unique_ptr<ToneDetector> detector_;
    std::unique_ptr<EdgeSlicer> slicer_;
    GlitchFilter glitches_;
    std::vector<HeardEdge> raw_, settled_;
    std::vector<HeardEdge> out_;
};

} // namespace listening
