// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/ToneScheduler.h"

#include "timing/Clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace audio {

namespace {

// The mix's zero is the shape's rest level, so silence and a tone at rest
// are the same and a tone starts and ends without a step.
constexpr float kRestLevel = 127.0f;

float Level(std::uint8_t sample) {
    return (static_cast<float>(sample) - kRestLevel) / 128.0f;
}

// A faded sample as the nearest 8-bit value, for the taps.
std::uint8_t FadedSample(std::uint8_t sample, float gain) {
    return static_cast<std::uint8_t>(
        std::lround(kRestLevel + (static_cast<float>(sample) - kRestLevel) * gain));
}

tone::ToneShape Bounded(tone::ToneShape shape) {
    // The renderer plays the shape's own samples, whatever their length; the
    // bound is on what is heard. A stopped tone sustains to the end of the
    // cycle under way, and every tone sounds its attack before its sustain
    // and its release after it, so a part longer than 32 ms (256 samples at
    // the mix rate) would delay or stretch each tone by more than that. The
    // sustain repeats the cycle, so an empty cycle becomes one sample at rest.
    constexpr std::size_t kLongest = 256;
    for (auto* part : {&shape.attack, &shape.cycle, &shape.release})
        if (part->size() > kLongest)
            part->resize(kLongest);
    if (shape.cycle.empty())
        shape.cycle.push_back(static_cast<std::uint8_t>(kRestLevel));
    return shape;
}

} // namespace

ToneScheduler::ToneScheduler(tone::ToneShape shape, const timing::Clock& clock)
    : clock_(clock), shape_(Bounded(std::move(shape))), lastRenderNs_(clock.NowNs()) {
    for (std::size_t value = 0; value < levels_.size(); ++value)
        levels_[value] = Level(static_cast<std::uint8_t>(value));
}

bool ToneScheduler::Push(const Command& command, std::size_t keepFree) {
    if (shutDown_.load() || !outputRunning_.load())
        return false;
    std::lock_guard lock(producers_);
    if (!commands_.TryPush(command, keepFree))
        return false;
    pushed_.fetch_add(1, std::memory_order_release);
    return true;
}

ToneId ToneScheduler::Place(std::int64_t start, std::int64_t sustainSamples, std::uint32_t group) {
    Command command;
    command.op = Op::Place;
    command.tone = nextTone_.fetch_add(1, std::memory_order_relaxed);
    command.group = group;
    command.start = start;
    command.sustain = sustainSamples < 0 ? kHeld : sustainSamples;
    if (Push(command, kStopReserve))
        return command.tone;
    refused_.fetch_add(1, std::memory_order_relaxed);
    return kNoTone;
}

bool ToneScheduler::Stop(ToneId tone, Ending ending) {
    if (tone == kNoTone)
        return false;
    Command command;
    command.op = Op::Stop;
    command.tone = tone;
    command.ending = ending;
    return Push(command, 0);
}

bool ToneScheduler::CancelPending(std::uint32_t group) {
    Command command;
    command.op = Op::Cancel;
    command.group = group;
    return Push(command, 0);
}

void ToneScheduler::SetOutputRunning(bool running) {
    if (running && !outputRunning_.load()) {
        // The mix clock went on with its clock while nothing rendered;
        // renders carry on from there, so it never runs backwards.
        rendered_.store(ClockSample(), std::memory_order_release);
    } else if (!running && outputRunning_.load()) {
        lastRenderNs_.store(clock_.NowNs());
    }
    outputRunning_.store(running);
}

void ToneScheduler::Shutdown() {
    shutDown_.store(true);
    while (rendering_.load())
        std::this_thread::yield();
    activeTones_.store(0);
}

std::int64_t ToneScheduler::ClockSample() const {
    const std::int64_t rendered = rendered_.load(std::memory_order_acquire);
    if (outputRunning_.load() && !shutDown_.load())
        return rendered;
    const std::int64_t since = clock_.NowNs() - lastRenderNs_.load();
    return rendered + std::max<std::int64_t>(0, since / kNsPerSample);
}

std::int64_t ToneScheduler::EarliestStart() const {
    return rendered_.load(std::memory_order_acquire) + longestCount_.load();
}

int ToneScheduler::ActiveTones() const {
    return shutDown_.load() ? 0 : activeTones_.load(std::memory_order_acquire);
}

bool ToneScheduler::HasWork() const {
    if (shutDown_.load())
        return false;
    const std::uint64_t taken = taken_.load(std::memory_order_acquire);
    return activeTones_.load(std::memory_order_acquire) > 0 ||
           taken != pushed_.load(std::memory_order_acquire);
}

void ToneScheduler::TakeCommands(std::int64_t first) {
    Command command;
    while (commands_.TryPop(command)) {
        ++takenCount_;
        switch (command.op) {
        case Op::Place:
            AddTone(command.tone, command.group,
                    command.start == kNextSample ? first : command.start, command.sustain, first);
            break;
        case Op::Stop:
            for (int i = 0; i < toneCount_; ++i) {
                if (tones_[static_cast<std::size_t>(i)].id == command.tone) {
                    StopTone(tones_[static_cast<std::size_t>(i)], command.ending);
                    break;
                }
            }
            break;
        case Op::Cancel:
            for (int i = 0; i < toneCount_;) {
                const Tone& tone = tones_[static_cast<std::size_t>(i)];
                if (tone.group == command.group && tone.played == 0)
                    tones_[static_cast<std::size_t>(i)] =
                        tones_[static_cast<std::size_t>(--toneCount_)];
                else
                    ++i;
            }
            break;
        }
    }
}

bool ToneScheduler::AddTone(ToneId id, std::uint32_t group, std::int64_t start,
                            std::int64_t sustain, std::int64_t first) {
    if (toneCount_ == kMaxTones) {
        refused_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (start < first) {
        start = first;
        lateStarts_.fetch_add(1, std::memory_order_relaxed);
    }
    tones_[static_cast<std::size_t>(toneCount_++)] = Tone{id, group, start, sustain, 0, -1, false};
    return true;
}

ToneId ToneScheduler::HookTones::Place(std::int64_t start, std::int64_t sustainSamples) {
    const ToneId tone = mixer_.nextTone_.fetch_add(1, std::memory_order_relaxed);
    return mixer_.AddTone(tone, 0, start, sustainSamples < 0 ? kHeld : sustainSamples, first)
               ? tone
               : kNoTone;
}

void ToneScheduler::HookTones::Stop(ToneId tone, Ending ending) {
    for (int i = 0; i < mixer_.toneCount_; ++i)
        if (mixer_.tones_[static_cast<std::size_t>(i)].id == tone) {
            mixer_.StopTone(mixer_.tones_[static_cast<std::size_t>(i)], ending);
            return;
        }
}

bool ToneScheduler::AttachHook(RenderHook* hook) {
    if (!outputRunning_.load() || shutDown_.load())
        return false;
    hook_.store(hook);
    // A shutdown that came meanwhile may never have seen the hook.
    if (shutDown_.load()) {
        DetachHook();
        return false;
    }
    return true;
}

void ToneScheduler::DetachHook() {
    hook_.store(nullptr);
    // Sequentially consistent with the render's own two steps (mark itself
    // rendering, then read the hook): either it reads no hook, or this
    // waits for it to end.
    while (rendering_.load())
        std::this_thread::yield();
}

void ToneScheduler::StopTone(Tone& tone, Ending ending) {
    if (tone.sustain != kHeld || tone.stopRequested)
        return;
    tone.stopRequested = true;
    if (ending == Ending::Fade && tone.played > 0) {
        tone.fadeAt = tone.played;
        latestRelease_.store(tone.start + tone.played, std::memory_order_release);
        return;
    }
    // Sustain on to the end of the cycle under way, so the release starts
    // where every cycle starts, at the rest level.
    const auto attack = static_cast<std::int64_t>(shape_.attack.size());
    const auto cycle = static_cast<std::int64_t>(shape_.cycle.size());
    const std::int64_t intoSustain = std::max<std::int64_t>(0, tone.played - attack);
    tone.sustain = (intoSustain + cycle - 1) / cycle * cycle;
    latestRelease_.store(tone.start + attack + tone.sustain, std::memory_order_release);
}

std::uint8_t ToneScheduler::SampleAt(const Tone& tone, std::int64_t position) const {
    const auto attack = static_cast<std::int64_t>(shape_.attack.size());
    if (position < attack)
        return shape_.attack[static_cast<std::size_t>(position)];
    const std::int64_t intoSustain = position - attack;
    if (tone.sustain == kHeld || intoSustain < tone.sustain)
        return shape_.cycle[static_cast<std::size_t>(intoSustain) % shape_.cycle.size()];
    return shape_.release[static_cast<std::size_t>(intoSustain - tone.sustain)];
}

bool ToneScheduler::RenderTone(Tone& tone, float* out, int count, std::int64_t first, MixTap* tap) {
    std::int64_t length = INT64_MAX;
    if (tone.fadeAt >= 0)
        length = tone.fadeAt + kFadeSamples;
    else if (tone.sustain != kHeld)
        length = static_cast<std::int64_t>(shape_.attack.size()) + tone.sustain +
                 static_cast<std::int64_t>(shape_.release.size());
    int i = tone.start > first ? static_cast<int>(tone.start - first) : 0;
    if (tone.played == 0 && i < count)
        latestStart_.store(first + i, std::memory_order_release);
    // Before a fade, or with none.
    const std::int64_t whole = tone.fadeAt >= 0 ? tone.fadeAt : length;
    for (; i < count && tone.played < whole; ++i, ++tone.played) {
        const std::uint8_t sample = SampleAt(tone, tone.played);
        out[i] += levels_[sample];
        if (tap != nullptr)
            tap->OnSample(tone.id, first + i, sample);
    }
    for (; i < count && tone.played < length; ++i, ++tone.played) {
        const float gain = kFadeGains[static_cast<std::size_t>(tone.played - tone.fadeAt)];
        const std::uint8_t sample = SampleAt(tone, tone.played);
        out[i] += levels_[sample] * gain;
        if (tap != nullptr)
            tap->OnSample(tone.id, first + i, FadedSample(sample, gain));
    }
    return tone.played >= length;
}

bool ToneScheduler::Render(float* out, int count) {
    rendering_.store(true);
    if (shutDown_.load()) {
        rendering_.store(false);
        return false;
    }
    const std::int64_t first = rendered_.load(std::memory_order_relaxed);
    // Before the commands are taken: a producer that misses this render is
    // then sure to see a bound on where the next one starts.
    if (count > longestCount_.load())
        longestCount_.store(count);
    TakeCommands(first);
    if (RenderHook* hook = hook_.load()) {
        hookTones_.first = first;
        hook->Rendering(first, count, hookTones_);
    }
    MixTap* tap = tap_.load(std::memory_order_acquire);
    bool sounded = false;
    for (int i = 0; i < toneCount_;) {
        Tone& tone = tones_[static_cast<std::size_t>(i)];
        if (tone.start >= first + count) {
            ++i;
            continue;
        }
        sounded = true;
        if (RenderTone(tone, out, count, first, tap))
            tone = tones_[static_cast<std::size_t>(--toneCount_)];
        else
            ++i;
    }
    activeTones_.store(toneCount_, std::memory_order_release);
    taken_.store(takenCount_, std::memory_order_release);
    lastRenderNs_.store(clock_.NowNs());
    rendered_.store(first + count, std::memory_order_release);
    rendering_.store(false);
    return sounded;
}

void ToneScheduler::PublishTiming(std::int64_t sample, std::int64_t timeNs) {
    // Sequentially consistent throughout: the two values and the sequence
    // number then fall in one order that every reader sees.
    const std::uint32_t seq = timingSeq_.load();
    timingSeq_.store(seq + 1);
    timingSample_.store(sample);
    timingNs_.store(timeNs);
    timingSeq_.store(seq + 2);
}

std::int64_t ToneScheduler::SampleLeavingAt(std::int64_t timeNs) const {
    if (!outputRunning_.load() || shutDown_.load())
        return -1;
    const std::int64_t zero = TimeOfSample(0);
    if (zero < 0)
        return -1;
    const std::int64_t since = timeNs - zero;
    return since <= 0 ? 0 : (since + kNsPerSample - 1) / kNsPerSample;
}

std::int64_t ToneScheduler::TimeOfSample(std::int64_t sample) const {
    for (;;) {
        const std::uint32_t before = timingSeq_.load();
        const std::int64_t at = timingSample_.load();
        const std::int64_t ns = timingNs_.load();
        if ((before & 1) == 0 && before == timingSeq_.load())
            return ns < 0 ? -1 : ns + (sample - at) * kNsPerSample;
    }
}

} // namespace audio
