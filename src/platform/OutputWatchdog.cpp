/*
 * Watches an output from its own thread: every interval it reads the mixer's rendered-sample
 * count, and once the stream reports itself inactive, or the mixer has had work with no new
 * samples for the stall limit, it marks output stopped, shuts the mixer down, sets the lost flag
 * and ends. The destructor sets the stop flag under the mutex, wakes the thread and joins it.
 */
#include "OutputWatchdog.h"

namespace platform {

// FThread is declared last, so the thread starts only after every other member is set.
OutputWatchdog::OutputWatchdog(Mixer& mixer, std::function<bool()> streamAlive,
                               std::chrono::milliseconds stallLimit,
                               std::chrono::milliseconds interval)
    : FMixer(mixer), FStreamAlive(std::move(streamAlive)), FStallLimit(stallLimit),
      FInterval(interval), FThread([this] { Run(); }) {}

OutputWatchdog::~OutputWatchdog() {
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThread.join();
}

void OutputWatchdog::Run() {
    using Clock = std::chrono::steady_clock;
    std::int64_t lastRendered = FMixer.RenderedSamples();
    Clock::time_point lastProgress = Clock::now();
    std::unique_lock lock(FMutex);
    // The wait returns true only once FStopping is set; each timeout is one check.
    while (!FWake.wait_for(lock, FInterval, [this] { return FStopping; })) {
        const std::int64_t rendered = FMixer.RenderedSamples();
        const Clock::time_point now = Clock::now();
        // An output may rest while no tone is placed; only a tone or a
        // command left waiting counts as a stall.
        if (rendered != lastRendered || !FMixer.HasWork()) {
            lastRendered = rendered;
            lastProgress = now;
        }
        if (FStreamAlive() && now - lastProgress < FStallLimit)
            continue;
        FMixer.SetOutputRunning(false);
        FMixer.Shutdown();
        FLost.store(true);
        return;
    }
}

} // namespace platform
