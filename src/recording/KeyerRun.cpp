// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "recording/KeyerRun.h"

#include "tone/ToneSynthesis.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace recording {

namespace {

constexpr std::int64_t kSamplesPerMs = KeyerRun::kSamplesPerMs;

// The first whole ms at or after a sample, counted from the origin.
std::int64_t MsAtOrAfter(std::int64_t sinceOrigin) {
    return sinceOrigin <= 0 ? 0 : (sinceOrigin + kSamplesPerMs - 1) / kSamplesPerMs;
}

// The settings in one word, so the render can take them without a lock:
// mode, and speed, weighting and ratio to a hundredth.
std::uint64_t Packed(const keyer::KeyerSettings& settings) {
    const keyer::KeyerSettings held = keyer::Clamped(settings);
    auto hundredths = [](double value) {
        return static_cast<std::uint64_t>(std::llround(value * 100)) & 0xFFFF;
    };
    return std::uint64_t{static_cast<std::uint8_t>(held.mode)} << 48 | hundredths(held.wpm) << 32 |
           hundredths(held.weightPct) << 16 | hundredths(held.dahDitRatio);
}

keyer::KeyerSettings Unpacked(std::uint64_t word) {
    auto value = [&](int shift) {
        return static_cast<double>((word >> shift) & 0xFFFF) / 100;
    };
    return {static_cast<keyer::Mode>((word >> 48) & 0xFF), value(32), value(16), value(0)};
}

} // namespace

// The keyer's edges, as they are made: on to the listeners, and into the
// mix while the monitor is on.
class KeyerRun::Sink final : public keyer::EdgeSink {
public:
    Sink(KeyerRun& run, audio::RenderHookTones* tones) : run_(run), tones_(tones) {}

    void KeyChanged(const keyer::KeyEdge& edge) override {
        Sound(edge);
        // A contact that keys directly (a straight key's, a bug's dah) is
        // logged when it came, as the straight key is; its tone can only
        // start with the render that takes it. The keyer's own elements are
        // logged where they sound.
        std::int64_t atMs = edge.atMs;
        if (edge.plannedUpMs < 0 && edge.atMs == run_.takenMs_)
            atMs = std::max(run_.lastKeyMs_, run_.contactMs_);
        run_.lastKeyMs_ = atMs;
        run_.Hand({false, keyer::Paddle::Dit, edge.down, atMs});
    }

private:
    void Sound(const keyer::KeyEdge& edge) {
        if (tones_ == nullptr || !run_.monitor_.load())
            return;
        const std::int64_t at = run_.SampleOf(edge.atMs);
        if (!edge.down) {
            if (run_.heldTone_ != audio::kNoTone)
                tones_->Stop(run_.heldTone_, audio::Ending::Fade);
            run_.heldTone_ = audio::kNoTone;
            return;
        }
        if (edge.plannedUpMs >= 0) {
            // An element: its whole tone placed now, as playback places a
            // line of the log, so it ends at its exact sample.
            const auto lengthMs = static_cast<std::int32_t>(edge.plannedUpMs - edge.atMs);
            tones_->Place(at, tone::PlanTimed(lengthMs).SustainSamples());
            run_.plannedUpMs_ = edge.plannedUpMs;
            return;
        }
        // A contact keys: held until it opens. Down while down: a contact
        // keeps the key down past the element sounding, which hands over at
        // its planned end.
        const bool overElement = run_.plannedUpMs_ > edge.atMs;
        run_.heldTone_ = tones_->Place(overElement ? run_.SampleOf(run_.plannedUpMs_) : at,
                                       audio::ToneScheduler::kHeld);
        run_.plannedUpMs_ = -1;
    }

    KeyerRun& run_;
    audio::RenderHookTones* tones_;
};

KeyerRun::KeyerRun(audio::ToneScheduler& tones, keylog::KeyChangeListener& log,
                   ContactsTaken* contacts, const keyer::KeyerSettings& settings, bool monitor)
    : tones_(tones), log_(log), contacts_(contacts), settings_(Packed(settings)), monitor_(monitor),
      keyer_(Unpacked(Packed(settings))), appliedSettings_(Packed(settings)) {
    inRender_.store(tones_.AttachHook(this));
    thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

KeyerRun::~KeyerRun() {
    if (inRender_.load()) {
        tones_.DetachHook();
        inRender_.store(false);
    }
    thread_.request_stop();
    thread_.join();
    // The keyer is this thread's now. A key left down is let up where the
    // keying ends, and its tone with it.
    Advance(advancedTo_, std::max(advancedTo_, tones_.ClockSample()), nullptr);
    if (keyer_.KeyDown())
        Hand({false, keyer::Paddle::Dit, false, MsAtOrAfter(advancedTo_ - origin_.value_or(0))});
    if (heldTone_ != audio::kNoTone)
        tones_.Stop(heldTone_, audio::Ending::Fade);
    Forward();
}

void KeyerRun::PaddleChanged(keyer::Paddle paddle, bool closed) {
    if (!changes_.TryPush({paddle, closed, tones_.ClockSample(), tones_.Clock().NowNs()})) {
        lost_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    handed_.fetch_add(1);
    if (!inRender_.load())
        Wake();
}

void KeyerRun::Wake() {
    {
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

void KeyerRun::Configure(const keyer::KeyerSettings& settings) {
    settings_.store(Packed(settings));
}

void KeyerRun::Rendering(std::int64_t first, int count, audio::RenderHookTones& tones) {
    Advance(first, first + count, &tones);
}

void KeyerRun::Hand(const Done& done) {
    // Room for four seconds of a storm of changes; beyond it a change is
    // counted lost rather than the render waiting.
    if (done_.TryPush(done))
        doneMade_.fetch_add(1, std::memory_order_release);
    else
        lost_.fetch_add(1, std::memory_order_relaxed);
}

void KeyerRun::Advance(std::int64_t first, std::int64_t end, audio::RenderHookTones* tones) {
    if (!origin_) {
        origin_ = first;
        advancedTo_ = first;
    }
    first = std::max(first, advancedTo_);
    end = std::max(end, first);
    Sink sink(*this, tones);
    if (const std::uint64_t wanted = settings_.load(); wanted != appliedSettings_) {
        appliedSettings_ = wanted;
        keyer_.Configure(Unpacked(wanted));
    }
    if (!monitor_.load() && heldTone_ != audio::kNoTone && tones != nullptr) {
        tones->Stop(heldTone_, audio::Ending::Fade);
        heldTone_ = audio::kNoTone;
    }
    std::int64_t nowNs = -1; // read once, and only in a render that takes a change
    ContactChange change{};
    while (changes_.TryPop(change)) {
        const std::int64_t at = std::max(first, change.atSample);
        std::int64_t atMs = MsAtOrAfter(at - *origin_);
        // At rest the millisecond grid is laid anew so that it passes
        // through this very sample: an element the change starts sounds at
        // once, as a straight key's sidetone does, and the elements after it
        // keep their exact samples from there.
        if (keyer_.NextDueMs() == keyer::Keyer::kNever && !keyer_.KeyDown()) {
            atMs = std::max(atMs, keyer_.NowMs());
            origin_ = at - atMs * kSamplesPerMs;
        }
        takenMs_ = atMs;
        contactMs_ = atMs;
        if (tones != nullptr) {
            // The render's first sample is now; the contact came earlier.
            if (nowNs < 0)
                nowNs = tones_.Clock().NowNs();
            const std::int64_t waitedMs = (nowNs - change.atNs) / 1'000'000;
            contactMs_ = atMs - std::clamp<std::int64_t>(waitedMs, 0, atMs);
        }
        keyer_.PaddleChanged(change.paddle, change.closed, atMs, sink);
        takenMs_ = contactMs_ = -1;
        Hand({true, change.paddle, change.closed, atMs});
        end = std::max(end, at);
    }
    keyer_.RunUntil(MsAtOrAfter(end - *origin_), sink);
    advancedTo_ = end;
}

void KeyerRun::Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        if (inRender_.load() && tones_.IsShutDown())
            TakeOverFromRender();
        auto pause = std::chrono::duration_cast<std::chrono::nanoseconds>(kForwardInterval);
        if (!inRender_.load()) {
            // Once no output renders, the mix clock runs on the system's.
            Advance(advancedTo_, std::max(advancedTo_, tones_.ClockSample()), nullptr);
            const std::int64_t due = keyer_.NextDueMs();
            if (due != keyer::Keyer::kNever) {
                const std::int64_t samples = SampleOf(due) - tones_.ClockSample();
                pause =
                    std::min(pause, std::chrono::nanoseconds(std::max<std::int64_t>(samples, 0) *
                                                             audio::ToneScheduler::kNsPerSample));
            }
        }
        Forward();
        std::unique_lock lock(wakeMutex_);
        wake_.wait_for(lock, stop, pause, [this] { return woken_; });
        woken_ = false;
    }
}

void KeyerRun::TakeOverFromRender() {
    // The output is gone for good: once the hook is detached no render is
    // running it, and the keyer, its queues and its tones are this thread's.
    tones_.DetachHook();
    heldTone_ = audio::kNoTone;
    inRender_.store(false);
}

void KeyerRun::Forward() {
    Done done;
    while (done_.TryPop(done)) {
        if (done.isContact) {
            if (contacts_ != nullptr && baseMs_ && done.atMs >= *baseMs_)
                contacts_->ContactTaken(done.paddle, done.state,
                                        static_cast<std::uint32_t>(done.atMs - *baseMs_));
        } else {
            ForwardKey(done.state, done.atMs);
        }
        doneForwarded_.fetch_add(1, std::memory_order_release);
    }
}

void KeyerRun::ForwardKey(bool down, std::int64_t atMs) {
    if (restartBase_.exchange(false) || !baseMs_)
        baseMs_ = atMs;
    // Modulo 2^32 past the log's range, as the straight key's times.
    log_.KeyChanged({static_cast<std::uint32_t>(atMs - *baseMs_), down});
}

void KeyerRun::Flush() {
    const std::uint64_t made = doneMade_.load(std::memory_order_acquire);
    while (doneForwarded_.load(std::memory_order_acquire) < made) {
        Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace recording
