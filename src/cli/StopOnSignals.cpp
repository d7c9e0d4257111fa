// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/StopOnSignals.h"

#include <atomic>

namespace cli {

namespace {

// The signal that asked to stop; 0 while none has. A handler may touch
// nothing but a lock-free atomic.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void AskToStop(int signal) {
    stopSignal.store(signal, std::memory_order_relaxed);
}

struct Stopping {
    int signal;
    const char* name;
};
constexpr Stopping kStoppingSignals[StopOnSignals::kSignals] = {
    {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

} // namespace

StopOnSignals::StopOnSignals() {
    stopSignal.store(0);
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    // A file's writes go on after the handler and are not cut short.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignals; ++i) {
        ::sigaction(kStoppingSignals[i].signal, nullptr, &previous_[i]);
        const bool ignored =
            (previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN;
        if (!ignored)
            ::sigaction(kStoppingSignals[i].signal, &action, nullptr);
    }
}

StopOnSignals::~StopOnSignals() {
    for (int i = 0; i < kSignals; ++i)
        ::sigaction(kStoppingSignals[i].signal, &previous_[i], nullptr);
}

int StopOnSignals::Signal() {
    return stopSignal.load(std::memory_order_relaxed);
}

const char* StopOnSignals::NameOf(int signal) {
    for (const Stopping& stopping : kStoppingSignals)
        if (stopping.signal == signal)
            return stopping.name;
    return "a signal";
}

} // namespace cli
