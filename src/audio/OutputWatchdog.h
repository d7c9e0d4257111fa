// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "audio/ToneScheduler.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace audio {

// Notices an output that has died: its stream says it stopped, or a tone is
// waiting while no render has come for a while (a sound server that went
// away, a card unplugged). The mixer is then shut down, so every tone ends
// and later tones are silent, and the mix clock runs on with the scheduler's
// clock, so playback goes on and ends on time.
class OutputWatchdog {
public:
    // streamAlive is asked from the watchdog's own thread.
    OutputWatchdog(ToneScheduler& mixer, std::function<bool()> streamAlive,
                   std::chrono::milliseconds stallLimit = std::chrono::seconds(2),
                   std::chrono::milliseconds interval = std::chrono::milliseconds(100));
    ~OutputWatchdog();
    OutputWatchdog(const OutputWatchdog&) = delete;
    OutputWatchdog& operator=(const OutputWatchdog&) = delete;

    bool OutputLost() const { return lost_.load(); }

private:
    void Run();

    ToneScheduler& mixer_;
    const std::function<bool()> streamAlive_;
    const std::chrono::milliseconds stallLimit_;
    const std::chrono::milliseconds interval_;
    std::atomic<bool> lost_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false; // guarded by mutex_
    std::thread thread_;
};

} // namespace audio
