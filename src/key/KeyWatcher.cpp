// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeyWatcher.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace key {

namespace {

constexpr auto kFirstRetryPause = std::chrono::milliseconds(5);
constexpr auto kLongestRetryPause = std::chrono::milliseconds(100);

// The paddle's wiring, in the order contacts that changed in one wait are told.
struct ContactWiring {
    Contact contact;
    ModemLine line;
};
constexpr ContactWiring kPaddleWiring[] = {{Contact::Dit, kDsr}, {Contact::Dah, kCts}};
constexpr unsigned kPaddleLines = kDsr | kCts;

} // namespace

KeyWatcher::KeyWatcher(KeyPort& port, const timing::Timers& clock,
                       keylog::KeyChangeListener& listener)
    : port_(port), clock_(clock), keyListener_(&listener), watchedLines_(kDsr),
      thread_([this] { Run(); }) {}

KeyWatcher::KeyWatcher(KeyPort& port, const timing::Timers& clock, ContactListener& listener)
    : port_(port), clock_(clock), contactListener_(&listener), watchedLines_(kPaddleLines),
      thread_([this] { Run(); }) {}

KeyWatcher::~KeyWatcher() {
    RequestStop();
    if (thread_.joinable())
        thread_.join();
}

void KeyWatcher::RequestStop() {
    {
        // Under the lock, so a pause about to begin sees the request.
        std::lock_guard lock(pauseMutex_);
        stopping_.store(true, std::memory_order_release);
    }
    pauseCut_.notify_all();
}

void KeyWatcher::Run() {
    for (;;) {
        if (!port_.IsOpen() || StopRequested())
            return;
        if (!port_.WaitLinesChange(watchedLines_)) {
            // A paddle's contacts are read after a failed wait too: on a
            // device that can no longer be read they are let go.
            if (contactListener_ != nullptr)
                TellContacts();
            PauseAfterFailedWait();
            continue;
        }
        failedWaits_ = 0;
        if (contactListener_ != nullptr)
            TellContacts();
        else
            TellKey();
    }
}

void KeyWatcher::TellKey() {
    const std::uint32_t timeBase = TimeBaseFor(clock_.now());
    const bool keyDown = port_.Dsr();
    const std::uint32_t now = clock_.now();
    const std::uint32_t elapsedMs = now - timeBase; // modulo 2^32 across the clock's wrap
    keyListener_->KeyChanged({elapsedMs, keyDown});
}

void KeyWatcher::TellContacts() {
    const std::optional<unsigned> asserted = port_.AssertedLines(watchedLines_);
    if (!asserted && (!port_.IsOpen() || StopRequested()))
        return; // a stop, not a lost device: the owner ends what it holds
    // A device that cannot be read (unplugged) holds no contact closed.
    const unsigned closedLines = asserted.value_or(0u);
    if (closedLines == toldClosedLines_)
        return;
    const std::uint32_t now = clock_.now();
    const std::uint32_t elapsed = now - TimeBaseFor(now); // modulo 2^32 across the clock's wrap
    for (const ContactWiring& wiring : kPaddleWiring) {
        const bool closed = (closedLines & wiring.line) != 0;
        if (closed != ((toldClosedLines_ & wiring.line) != 0))
            contactListener_->ContactChanged(wiring.contact, closed, elapsed);
    }
    toldClosedLines_ = closedLines;
}

std::uint32_t KeyWatcher::TimeBaseFor(std::uint32_t changeTime) {
    std::uint32_t timeBase = timeBase_.load();
    if (timeBase == kNoTimeBase) {
        timeBase = changeTime;
        timeBase_.store(timeBase);
    }
    return timeBase;
}

void KeyWatcher::PauseAfterFailedWait() {
    if (!port_.IsOpen() || StopRequested())
        return;
    const auto pause =
        std::min(kFirstRetryPause * (1 << std::min(failedWaits_, 5)), kLongestRetryPause);
    ++failedWaits_;
    std::unique_lock lock(pauseMutex_);
    pauseCut_.wait_for(lock, pause, [this] { return StopRequested(); });
}

} // namespace key
