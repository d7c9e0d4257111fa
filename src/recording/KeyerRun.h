// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/ToneScheduler.h"
#include "keyer/Keyer.h"
#include "lockfree/SpscQueue.h"
#include "log/KeyChange.h"
#include "tone/Rates.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace recording {

// Told of each paddle contact as the keyer took it, on the keyer's own
// thread, on the clock of the key changes: how the paddles were worked,
// beside what the keyer made of them.
class ContactsTaken {
public:
    virtual ~ContactsTaken() = default;
    virtual void ContactTaken(keyer::Paddle paddle, bool closed, std::uint32_t elapsedMs) = 0;
};

// A keyer at work for one recording: the paddles' changes go in from the
// source's thread, and the keyer's key changes go to the log, with the
// monitor's tones, all on the mix clock in whole milliseconds.
//
// While an output renders, the keyer runs inside each render: a paddle
// change is taken at the render's first sample, the element it starts is
// placed at that very sample, and each later element at the exact sample
// its predecessor's space ends, so what sounds is what the log says to the
// sample. Without an output (no device, or it died) the keyer runs on a
// thread of its own by the mix clock, which then runs on the system clock,
// and only the log is made. Either way the key changes reach the log's
// listener on that thread, a few milliseconds later.
class KeyerRun final : private audio::RenderHook {
public:
    KeyerRun(audio::ToneScheduler& tones, keylog::KeyChangeListener& log, ContactsTaken* contacts,
             const keyer::KeyerSettings& settings, bool monitor);
    // Ends the keying: a key held down is let up now, in the log and the tone.
    ~KeyerRun() override;
    KeyerRun(const KeyerRun&) = delete;
    KeyerRun& operator=(const KeyerRun&) = delete;

    // The source's thread (one thread at a time): a paddle closed or opened
    // now. Never waits or locks while the keyer runs in the render; a change the queue has no room
    // for is counted in Lost().
    void PaddleChanged(keyer::Paddle paddle, bool closed);
    // Any thread: from the next element on.
    void Configure(const keyer::KeyerSettings& settings);
    // Any thread: unticked, the tone held ends and no more sound.
    void SetMonitor(bool on) { monitor_.store(on); }
    // Any thread: the next key change starts a new time base.
    void RestartTimeBase() { restartBase_.store(true); }

    bool InRender() const { return inRender_.load(); }
    std::uint64_t Lost() const { return lost_.load(std::memory_order_relaxed); }
    // Paddle changes handed to the keyer so far (for tests).
    std::uint64_t PaddleChanges() const { return handed_.load(); }
    // Waits until everything the keyer has done up to now has reached the
    // listeners (for tests and benchmarks).
    void Flush();

    // How often the keyer's thread hands on what the render did: the log
    // line comes this much after the key change at most.
    static constexpr auto kForwardInterval = std::chrono::milliseconds(5);
    static constexpr std::int64_t kSamplesPerMs = tone::kMixSamplesPerMs;

private:
    struct ContactChange {
        keyer::Paddle paddle;
        bool closed;
        // The mix clock as the change came: without an output it is when
        // the keyer takes the change; in the render, the render's first
        // sample is later still, and the change is taken there.
        std::int64_t atSample;
        // The scheduler's clock as the change came.
        std::int64_t atNs;
    };
    // What the keyer did, on its way from the keyer to the listeners.
    struct Done {
        bool isContact = false;
        keyer::Paddle paddle = keyer::Paddle::Dit;
        bool state = false;
        std::int64_t atMs = 0;
    };
    class Sink;

    void Rendering(std::int64_t first, int count, audio::RenderHookTones& tones) override;
    // By the keyer's owner (the render, or the thread once no output
    // renders): the keyer over mix samples [first, end).
    void Advance(std::int64_t first, std::int64_t end, audio::RenderHookTones* tones);
    void Run(std::stop_token stop);
    void Wake();
    // The owner's: something done, on its way to the listeners.
    void Hand(const Done& done);
    std::int64_t SampleOf(std::int64_t ms) const { return *origin_ + ms * kSamplesPerMs; }
    void TakeOverFromRender();
    // The keyer's thread: hands what was done to the listeners.
    void Forward();
    void ForwardKey(bool down, std::int64_t atMs);

    audio::ToneScheduler& tones_;
    keylog::KeyChangeListener& log_;
    ContactsTaken* contacts_;

    lockfree::SpscQueue<ContactChange, 1024> changes_;
    lockfree::SpscQueue<Done, 4096> done_;
    std::atomic<std::uint64_t> settings_;
    std::atomic<bool> monitor_;
    std::atomic<bool> restartBase_{false};
    std::atomic<bool> inRender_{false};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<std::uint64_t> handed_{0};
    std::atomic<std::uint64_t> doneMade_{0};      // by the keyer's owner
    std::atomic<std::uint64_t> doneForwarded_{0}; // by the keyer's thread

    // The keyer's owner's: the render while inRender_, else the thread.
    keyer::Keyer keyer_;
    std::uint64_t appliedSettings_ = 0;
    std::optional<std::int64_t> origin_;      // the mix sample of the keyer's ms 0
    std::int64_t advancedTo_ = 0;             // the mix sample the keyer has reached
    audio::ToneId heldTone_ = audio::kNoTone; // sounding while a contact keys
    std::int64_t plannedUpMs_ = -1;           // of the element sounding
    // While the keyer takes a change in the render: the ms the change is
    // taken at, and the ms the contact itself came at, earlier by as long
    // as it waited for the render; -1 otherwise.
    std::int64_t takenMs_ = -1, contactMs_ = -1;
    std::int64_t lastKeyMs_ = 0; // of the latest key change made

    // The keyer's thread's.
    std::optional<std::int64_t> baseMs_;

    std::mutex wakeMutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;  // guarded by wakeMutex_
    std::jthread thread_; // last: starts once everything above is made
};

} // namespace recording
