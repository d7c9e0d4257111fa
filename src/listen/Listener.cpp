// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/Listener.h"

#include "listen/ToneBand.h"
#include "tone/Rates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace listening {

namespace {

// The sound held while the tone is looked for. A tone heard in eight
// blocks (a second of them) is decided on at once; else the search goes
// on over the latest ten seconds, and what slides out of them held no
// tone that stood out.
constexpr double kSearchSeconds = 10;
constexpr int kConfidentBlocks = 8;
// At the end of a short sound, a tone heard in this many blocks will do.
constexpr int kLeastBlocks = 2;
// And it must be the peak of at least this share of the blocks with one:
// a steady tone, not a sweep or a voice passing through.
constexpr double kLeastShare = 1.0 / 3;
// A tone given is looked for only this near (it may be a little off).
constexpr double kGivenToneReachHz = 25;
// The levels the slicer starts from, from the held sound's envelope: the
// floor where the key is surely up, the tone where it is surely down.
constexpr double kFloorPercentile = 0.2;
constexpr double kMarkPercentile = 0.97;
// Below this the sound is taken for silence: under 16-bit quantisation.
constexpr double kSilence = 1.0 / 65536;

// How far behind the latest sample an edge may still come, in the
// detector's spans: the slicer settles over one and times the edge up to
// one before.
constexpr double kEdgeLagSpans = 3;
// Under this ratio of the tone's level to the noise's mean (both as the
// wider detector hears them), the narrower detector is used: the tone
// stands less than 20 dB out of the noise (about 8 dB in a 500 Hz band),
// where halving the noise heard counts for more than the sharper edges.
constexpr double kNarrowBelowRatio = 10;
// The least the tone's level is taken to stand over the noise's mean: with
// the wider detector (the tone well out of the noise) high enough that the
// noise's own peaks never key; with the narrower one lower, or a tone
// barely out of the noise would not key at all.
constexpr double kLeastMarkOverFloor = 3.5;
constexpr double kLeastMarkOverFloorInNoise = 3;

double Percentile(std::vector<float> values, double fraction) {
    if (values.empty())
        return 0;
    const auto at = values.begin() + std::ptrdiff_t(fraction * double(values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

std::string Hz(double hz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f Hz", hz);
    return text;
}

} // namespace

Listener::Listener(int rate, int channels, std::optional<double> toneHz)
    : rate_(rate), channels_(std::max(1, channels)), toneHz_(toneHz) {
    const double low = toneHz ? *toneHz - kGivenToneReachHz : kLowestToneHz;
    const double high = toneHz ? *toneHz + kGivenToneReachHz : kHighestToneHz;
    // Each channel of a pair may carry the tone alone; more channels are mixed.
    const int count = channels_ == 2 ? 3 : 1;
    for (int i = 0; i < count; ++i)
        candidates_.push_back({ToneSearch(low, high), {}});
    // A sound input's edges come out soon: the prompt resampler holds back
    // only a few milliseconds.
    if (rate_ != tone::kMixRate)
        resampler_ = std::make_unique<resample::Resampler>(rate_, tone::kMixRate, channels_,
                                                           resample::Resampler::Quality::Prompt);
}

Listener::~Listener() = default;

double Listener::LagSeconds() const {
    const double resampling = resampler_ ? resampler_->DelayFrames() / tone::kMixRate : 0;
    if (!detector_)
        return kSearchSeconds + resampling;
    return (EdgeLagSamples() + glitches_.ShortestSamples() + detector_->DelaySamples()) /
               tone::kMixRate +
           resampling;
}

double Listener::ToneHz() const {
    return detector_ ? detector_->Hz() : 0;
}

std::string Listener::NothingHeardReason() const {
    if (peak_ < kSilence)
        return "the sound is silent";
    if (toneHz_)
        return "no tone at " + Hz(*toneHz_) + " stands out of the noise";
    return "no steady tone from " + Hz(kLowestToneHz) + " to " + Hz(kHighestToneHz) +
           " stands out of the noise";
}

void Listener::Push(const float* frames, std::size_t count) {
    if (finished_ || count == 0)
        return;
    for (std::size_t i = 0; i < count * std::size_t(channels_); ++i)
        peak_ = std::max(peak_, double(std::abs(frames[i])));
    if (!resampler_) {
        Work(frames, count);
        return;
    }
    // A failure stays in the resampler, which converts nothing more.
    resampler_->Push(frames, count, [this](const float* resampled, std::size_t made) {
        Work(resampled, made);
        return std::error_code();
    });
}

void Listener::Finish() {
    if (finished_)
        return;
    if (resampler_) {
        resampler_->Finish([this](const float* resampled, std::size_t made) {
            Work(resampled, made);
            return std::error_code();
        });
    }
    finished_ = true;
    if (!detector_) {
        // A short sound: the best tone heard at all.
        const std::optional<std::size_t> best = BestCandidate(kLeastBlocks);
        if (!best)
            return;
        Decide(*best);
    }
    slicer_->Finish(raw_);
    PassRawEdges();
    glitches_.Finish(settled_);
    GiveOut(std::numeric_limits<double>::infinity());
}

std::vector<HeardEdge> Listener::TakeEdges() {
    std::vector<HeardEdge> edges;
    edges.swap(out_);
    return edges;
}

float Listener::SampleOf(const float* frame, std::size_t candidate) const {
    // Candidate 0 is the mix; 1 and 2 the channels of a pair.
    if (candidate > 0)
        return frame[candidate - 1];
    float sum = 0;
    for (int c = 0; c < channels_; ++c)
        sum += frame[c];
    return sum / float(channels_);
}

std::optional<std::size_t> Listener::BestCandidate(int leastBlocks) const {
    std::optional<std::size_t> best;
    std::optional<ToneSearch::Found> found;
    for (std::size_t k = 0; k < candidates_.size(); ++k) {
        const auto heard = candidates_[k].search.Best();
        if (heard && heard->toneBlocks >= leastBlocks && heard->share >= kLeastShare &&
            (!found || heard->strength > found->strength)) {
            found = heard;
            best = k;
        }
    }
    return best;
}

void Listener::Work(const float* frames, std::size_t count) {
    if (detector_) {
        for (std::size_t i = 0; i < count; ++i)
            Detect(SampleOf(frames + i * std::size_t(channels_), chosen_));
        GiveOut(double(slicer_->Samples()) - EdgeLagSamples());
        return;
    }
    Search(frames, count);
}

void Listener::Search(const float* frames, std::size_t count) {
    const auto width = std::size_t(channels_);
    for (std::size_t i = 0; i < count && !detector_; ++i) {
        const float* frame = frames + i * width;
        held_.insert(held_.end(), frame, frame + width);
        for (std::size_t k = 0; k < candidates_.size(); ++k)
            candidates_[k].block.push_back(SampleOf(frame, k));
        if (candidates_[0].block.size() < std::size_t(ToneSearch::kBlock))
            continue;
        for (Candidate& candidate : candidates_) {
            candidate.search.Add(candidate.block.data());
            candidate.block.clear();
        }
        if (const std::optional<std::size_t> best = BestCandidate(kConfidentBlocks)) {
            Decide(*best);
            // The rest of this call's frames are heard as they come.
            Work(frame + width, count - i - 1);
            return;
        }
        // The held sound slides on by a block.
        const std::size_t most = std::size_t(kSearchSeconds * tone::kMixRate) * width;
        while (held_.size() > most) {
            const std::size_t drop = std::size_t(ToneSearch::kBlock) * width;
            held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(drop));
            droppedFrames_ += ToneSearch::kBlock;
        }
    }
}

void Listener::Decide(std::size_t candidate) {
    const double hz = toneHz_.value_or(candidates_[candidate].search.Best()->hz);
    chosen_ = candidate;
    const auto width = std::size_t(channels_);
    std::vector<float> signal;
    signal.reserve(held_.size() / width);
    std::vector<float> frame(width);
    for (std::size_t i = 0; i + width <= held_.size(); i += width) {
        std::copy(held_.begin() + std::ptrdiff_t(i), held_.begin() + std::ptrdiff_t(i + width),
                  frame.begin());
        signal.push_back(SampleOf(frame.data(), chosen_));
    }
    held_.clear();
    // The levels to start from, from the envelope of what was held; under
    // heavy noise, through the narrower detector.
    double floor = 0, mark = 0;
    int length = ToneDetector::kAverageLength;
    for (const int tried : {ToneDetector::kAverageLength, ToneDetector::kNarrowAverageLength}) {
        ToneDetector survey(hz, tried);
        std::vector<float> envelope;
        envelope.reserve(signal.size());
        for (const float sample : signal)
            envelope.push_back(survey.Process(sample));
        floor = Percentile(envelope, kFloorPercentile);
        mark = Percentile(envelope, kMarkPercentile);
        length = tried;
        if (mark >= kNarrowBelowRatio * floor)
            break;
    }
    detector_ = std::make_unique<ToneDetector>(hz, length);
    slicer_ = std::make_unique<EdgeSlicer>(
        floor, mark, detector_->SpanSamples(),
        length == ToneDetector::kAverageLength ? kLeastMarkOverFloor : kLeastMarkOverFloorInNoise);
    for (const float sample : signal)
        Detect(sample);
    GiveOut(double(slicer_->Samples()) - EdgeLagSamples());
}

void Listener::Detect(float sample) {
    detector_->Follow(slicer_->ToneClear());
    slicer_->Process(detector_->Process(sample), raw_);
    PassRawEdges();
}

void Listener::PassRawEdges() {
    for (const HeardEdge& edge : raw_)
        glitches_.Add(edge);
    raw_.clear();
}

double Listener::EdgeLagSamples() const {
    return kEdgeLagSpans * detector_->SpanSamples();
}

void Listener::GiveOut(double settledBefore) {
    glitches_.Flush(settledBefore, settled_);
    for (const HeardEdge& edge : settled_) {
        const double sample = double(droppedFrames_) + edge.sample - detector_->DelaySamples();
        out_.push_back({std::max(0.0, sample), edge.down});
    }
    settled_.clear();
}

} // namespace listening
