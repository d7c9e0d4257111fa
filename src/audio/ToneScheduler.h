// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "lockfree/SpscQueue.h"
#include "timing/Clock.h"
#include "tone/Rates.h"
#include "tone/ToneShape.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace audio {

using ToneId = std::uint64_t;
constexpr ToneId kNoTone = 0;

// How a held tone ends once it is stopped.
enum class Ending : std::uint8_t {
    // On to the end of the cycle under way, then the shape's release: the
    // tone keeps the shape's own sound to its last sample.
    WholeCycle,
    // From the next sample, a short fall from the phase under way to the
    // rest level: a key's sidetone falls silent as the key opens, not up
    // to a cycle and a release later.
    Fade,
};

// Sees every sample each tone plays; for tests and benchmarks that check the
// exact stream. Called on the rendering thread, so it is only attached to
// outputs that render on an ordinary thread, never to a real-time callback.
class MixTap {
public:
    virtual ~MixTap() = default;
    // Tone `tone` played `sample` as mix sample number `index`.
    virtual void OnSample(ToneId tone, std::int64_t index, std::uint8_t sample) = 0;
};

// What a render hook may do with tones, from inside the render.
class RenderHookTones {
public:
    virtual ~RenderHookTones() = default;
    // As ToneScheduler::Place, at a start within this render or later.
    virtual ToneId Place(std::int64_t start, std::int64_t sustainSamples) = 0;
    // As ToneScheduler::Stop.
    virtual void Stop(ToneId tone, Ending ending) = 0;
};

// Runs inside each render, on the rendering thread, before the tones are
// mixed: for a producer that decides its tones as the mix clock reaches
// them (a keyer choosing its next element at the very sample it is due),
// which no thread outside the render could do to the sample.
class RenderHook {
public:
    virtual ~RenderHook() = default;
    // The render of mix samples [first, first + count). Real-time rules:
    // no locks, no allocation, no blocking.
    virtual void Rendering(std::int64_t first, int count, RenderHookTones& tones) = 0;
};

// The tone scheduler: every tone is a command that places it on the mix's
// own sample clock (tone::kMixRate samples a second), and the output's renderer plays
// all of them, mixed. A tone is the shape's attack, whole sustain cycles and
// its release; a timed tone has its sustain length from the start and ends
// by itself, a held tone sustains until Stop().
//
// Threads: producers (the GUI thread, and the key watcher for the
// sidetone) place, stop and cancel; one rendering thread (the output's
// callback) takes the commands at the start of each render and mixes.
// Commands travel through a bounded single-producer queue of kQueueCapacity;
// the producers take turns at it under a mutex that the renderer never
// touches. Render() never locks, allocates or blocks.
//
// Overflow: a tone is refused (Place() answers kNoTone, the tone is silent
// and counted in RefusedTones()) when the queue has no more than
// kStopReserve free slots or kMaxTones tones are placed or sounding. Stops
// and cancels may use the reserved slots, so a full queue of tones never
// keeps a held tone from ending; they are refused only when the queue is
// full outright, which needs kStopReserve stops while no render comes (a
// dead output, which the watchdog then shuts down).
class ToneScheduler {
public:
    static constexpr std::int64_t kNsPerSample = 1'000'000'000 / tone::kMixRate;
    static constexpr std::size_t kQueueCapacity = 1024;
    static constexpr std::size_t kStopReserve = 64;
    static constexpr int kMaxTones = 1024;
    // Place() at this sample: the first sample of the next render.
    static constexpr std::int64_t kNextSample = INT64_MIN;
    // A sustain length that lasts until Stop().
    static constexpr std::int64_t kHeld = -1;
    // A fading tone's last samples, each the level the phase under way would
    // have, times these gains (a raised-cosine fall). Three samples, 0.375
    // ms: what is left of a millisecond beside a bare gate once the
    // upsampler's 0.49 ms is paid. The mix rate band-limits the fall to
    // below 4 kHz, so it ends without the broadband click a gate at the
    // output's rate makes.
    static constexpr int kFadeSamples = 3;
    static constexpr std::array<float, kFadeSamples> kFadeGains{0.8535534f, 0.5f, 0.1464466f};

    // The clock runs the mix clock on while no output renders; it must be
    // safe to read from the audio callback (no lock, no allocation).
    ToneScheduler(tone::ToneShape shape, const timing::Clock& clock);
    ToneScheduler(const ToneScheduler&) = delete;
    ToneScheduler& operator=(const ToneScheduler&) = delete;

    // --- The producers' side ---

    // Places a tone whose attack starts at mix sample `start` (or
    // kNextSample), sustaining for sustainSamples samples (whole cycles are
    // the caller's business) or, with kHeld, until Stop(). A start that has
    // already been rendered when the command is taken sounds at once, in
    // full, and counts as late. Tones of one group can be cancelled together.
    ToneId Place(std::int64_t start, std::int64_t sustainSamples, std::uint32_t group = 0);
    // A held tone ends as `ending` says, from the render that takes the stop:
    // its release at the next whole sustain cycle (at most one cycle later),
    // or a fade from the very first sample of that render. A tone stopped
    // before its start plays its attack and release either way.
    bool Stop(ToneId tone, Ending ending = Ending::WholeCycle);
    // Every tone of the group that has not started yet never sounds; tones
    // sounding play on to their end.
    bool CancelPending(std::uint32_t group);
    // A group number no tone has used yet.
    std::uint32_t NewGroup() { return nextGroup_.fetch_add(1, std::memory_order_relaxed); }

    // The clock the mix clock runs on while no output renders; safe to read
    // in a render.
    const timing::Clock& Clock() const { return clock_; }
    // The mix clock: the first sample not yet rendered while an output
    // renders; while none does (no device, or it died), it runs on with the
    // scheduler's clock from where it stopped, so timing built on it goes on.
    std::int64_t ClockSample() const;
    // The earliest sample a tone placed now is sure to start at: one render
    // beyond the one that may be under way, as long as the longest render
    // so far (an output's renders vary in length with its buffers).
    std::int64_t EarliestStart() const;

    // --- The output's side ---

    // Whether an output renders the mix; without one, Place() refuses.
    void SetOutputRunning(bool running);
    // Ends every tone at once (the output is gone for good); later tones are
    // refused. Once it returns no render plays anything again.
    void Shutdown();
    bool IsShutDown() const { return shutDown_.load(); }

    // Takes the commands, then adds `count` samples of the mix to out (values
    // around 0.0: the shape's rest level is 0). Returns whether any tone
    // sounded. Real-time safe: no locks, no allocation, no blocking.
    bool Render(float* out, int count);

    // Publishes that mix sample `sample` leaves the output at steady time
    // `timeNs`. Real-time safe.
    void PublishTiming(std::int64_t sample, std::int64_t timeNs);

    // --- Figures (any thread) ---
    std::int64_t RenderedSamples() const { return rendered_.load(std::memory_order_acquire); }
    // The steady time at which a mix sample leaves the output; -1 before any timing.
    std::int64_t TimeOfSample(std::int64_t sample) const;
    // The first mix sample that leaves the output at or after steady time
    // timeNs, as the output's published timing says; -1 while no output
    // renders or none has published its timing.
    std::int64_t SampleLeavingAt(std::int64_t timeNs) const;
    // Tones placed or sounding, as of the latest render (0 once shut down).
    int ActiveTones() const;
    // Tones placed or sounding, or commands not taken yet: the output owes a render.
    bool HasWork() const;
    std::int64_t LatestStart() const { return latestStart_.load(std::memory_order_acquire); }
    std::int64_t LatestRelease() const { return latestRelease_.load(std::memory_order_acquire); }
    std::uint64_t LateStarts() const { return lateStarts_.load(std::memory_order_relaxed); }
    std::uint64_t RefusedTones() const { return refused_.load(std::memory_order_relaxed); }

    // Attach before any tone is placed; see MixTap.
    void SetTap(MixTap* tap) { tap_.store(tap); }

    // --- A render hook (one at a time) ---

    // Runs the hook in every render from now on; false, and it never runs,
    // while no output renders or once it is shut down.
    bool AttachHook(RenderHook* hook);
    // Once it returns the hook neither runs nor will run again. Also when
    // the output has shut down meanwhile: then the hook's work is the
    // caller's again.
    void DetachHook();

private:
    enum class Op : std::uint8_t { Place, Stop, Cancel };
    struct Command {
        Op op = Op::Place;
        ToneId tone = kNoTone;
        std::uint32_t group = 0;
        std::int64_t start = 0;
        std::int64_t sustain = 0;
        Ending ending = Ending::WholeCycle;
    };
    // A tone in the renderer's table.
    struct Tone {
        ToneId id = kNoTone;
        std::uint32_t group = 0;
        std::int64_t start = 0;   // mix sample of its first attack sample
        std::int64_t sustain = 0; // samples, or kHeld
        std::int64_t played = 0;  // samples played so far
        std::int64_t fadeAt = -1; // the played count where a fade starts, or -1
        bool stopRequested = false;
    };

    // The hook's view of the tones, for the renderer's own table.
    class HookTones final : public RenderHookTones {
    public:
        explicit HookTones(ToneScheduler& mixer) : mixer_(mixer) {}
        ToneId Place(std::int64_t start, std::int64_t sustainSamples) override;
        void Stop(ToneId tone, Ending ending) override;
        std::int64_t first = 0; // the render's first sample

    private:
        ToneScheduler& mixer_;
    };

    bool Push(const Command& command, std::size_t keepFree);
    // Renderer only: a tone into the table at `first` or later; false when full.
    bool AddTone(ToneId id, std::uint32_t group, std::int64_t start, std::int64_t sustain,
                 std::int64_t first);
    // Renderer only.
    void TakeCommands(std::int64_t first);
    void StopTone(Tone& tone, Ending ending);
    // Plays one tone into out; true once it has ended.
    bool RenderTone(Tone& tone, float* out, int count, std::int64_t first, MixTap* tap);
    std::uint8_t SampleAt(const Tone& tone, std::int64_t position) const;

    const timing::Clock& clock_;
    const tone::ToneShape shape_;
    // The mix level of every 8-bit sample value.
    std::array<float, 256> levels_{};

    lockfree::SpscQueue<Command, kQueueCapacity> commands_;
    // Makes the producers one at a time at the queue's producing end.
    std::mutex producers_;
    // Written by the producers.
    std::atomic<ToneId> nextTone_{1};
    std::atomic<std::uint32_t> nextGroup_{1};
    std::atomic<std::uint64_t> refused_{0};
    std::atomic<std::uint64_t> pushed_{0}; // commands queued

    // The renderer's own: the tones placed or sounding, packed at the front.
    std::array<Tone, kMaxTones> tones_{};
    int toneCount_ = 0;

    std::atomic<bool> outputRunning_{false};
    std::atomic<bool> shutDown_{false};
    // Set by the renderer for the length of a render; with shutDown_ a
    // handshake (both sequentially consistent): either the render sees the
    // shutdown and plays nothing, or the shutdown waits for the render.
    std::atomic<bool> rendering_{false};
    std::atomic<MixTap*> tap_{nullptr};
    std::atomic<RenderHook*> hook_{nullptr};
    HookTones hookTones_{*this};

    // Written by the renderer, read anywhere.
    std::atomic<std::int64_t> rendered_{0};
    std::atomic<std::int64_t> lastRenderNs_;
    std::atomic<int> longestCount_{0};
    std::atomic<int> activeTones_{0};
    // Commands taken, published once their effect is in activeTones_, so
    // that pushed_ == taken_ with no tone active means nothing is owed.
    std::uint64_t takenCount_ = 0;
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<std::uint64_t> lateStarts_{0};
    std::atomic<std::int64_t> latestStart_{-1};
    std::atomic<std::int64_t> latestRelease_{-1};

    // The published timing, a sequence lock: the renderer (only writer) makes
    // timingSeq_ odd while it writes; readers retry until they see one even value.
    std::atomic<std::uint32_t> timingSeq_{0};
    std::atomic<std::int64_t> timingSample_{0};
    std::atomic<std::int64_t> timingNs_{-1};
};

} // namespace audio
