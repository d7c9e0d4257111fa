/*
 * Watches the key on its own thread. Each DSR change the port reports is stamped with the clock,
 * passed to the optional listener, then posted to the window as the state and the milliseconds
 * since the shared time base. A failed wait is followed by a pause that grows while failures
 * repeat.
 */
#include "Commth.h"

#include "Messages.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr auto kFirstRetryPause = std::chrono::milliseconds(5);
constexpr auto kLongestRetryPause = std::chrono::milliseconds(100);
} // namespace

TCommTh::TCommTh(TCommPort* Port, platform::HWND Wnd, platform::MultimediaTimers& Clock,
                 bool CreateSuspended, KeyChangeListener* Listener)
    : TThread(CreateSuspended), FPort(Port), FWnd(std::move(Wnd)), FClock(Clock),
      FListener(Listener) {}

TCommTh::~TCommTh() {
    Terminate();
    WaitFor();
}

void TCommTh::Execute() {
    for (;;) {
        if (!FPort->IsOpen() || Terminated())
            return;
        if (!FPort->WaitDsrChange()) {
            PauseAfterFailedWait();
            continue;
        }
        // A successful wait resets the backoff, so the next failure pauses only 5 ms again.
        FFailedWaits = 0;
        // The time base seen or set here is the one this change is measured
        // against, whatever a reset does meanwhile.
        std::uint32_t timeBase = FStartTime.load();
        if (timeBase == kNoTimeBase) {
            timeBase = FClock.now();
            FStartTime.store(timeBase);
        }
        const bool keyDown = FPort->GetDsr();
        const std::uint32_t now = FClock.now();
        if (FListener != nullptr)
            FListener->KeyChanged(keyDown);
        const std::uint32_t elapsed = now - timeBase; // modulo 2^32 across the clock's wrap
        platform::PostMessage(FWnd, WM_KEYCHANGE, keyDown ? 1 : 0,
                              static_cast<std::int32_t>(elapsed));
    }
}

void TCommTh::PauseAfterFailedWait() {
    if (!FPort->IsOpen() || Terminated())
        return;
    // The pause is 5 ms doubled for each earlier failure and capped at 100 ms: 5, 10, 20, 40, 80,
    // then 100. Clamping the shift at 5 keeps it from overflowing as failures pile up.
    const auto pause =
        std::min(kFirstRetryPause * (1 << std::min(FFailedWaits, 5)), kLongestRetryPause);
    ++FFailedWaits;
    SleepUnlessTerminated(pause);
}
