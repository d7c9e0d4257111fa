// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/KeyChange.h"
#include "recording/KeyerRun.h"
#include "ui/WindowEvent.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

class QObject;
class QSocketNotifier;

namespace ui {

// The window's queue of events from other threads. Events wait in this
// queue and an eventfd wakes the window's event loop, so nothing of Qt's
// crosses threads: the queue's lock is the one hand-over, and the thread
// sanitizer sees all of it.
//
// The window takes a batch of events, one by one, and is woken again if
// more are left, behind its other events. So a flood (a bouncing key) keeps
// its timers, input and painting waiting for one batch at most, not until
// the whole flood is through.
//
// It is also where a recording's key changes go: each becomes an event.
class EventQueue final : public keylog::KeyChangeListener, public recording::ContactsTaken {
public:
    // Events the window handles before its other events get a turn.
    static constexpr int kBatch = 64;

    // Made on the window's thread; onWake runs there when events wait.
    EventQueue(QObject* window, std::function<void()> onWake);
    ~EventQueue() override;
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Any thread. False (and nothing queued) once the window has gone.
    bool Post(const WindowEvent& event);
    void KeyChanged(keylog::KeyChange change) override;
    void ContactTaken(keyer::Paddle paddle, bool closed, std::uint32_t elapsedMs) override;

    // The window's thread, when woken: the next event in posting order, or
    // none when the queue is empty.
    std::optional<WindowEvent> TakeNext();
    // The window's thread, after a whole batch: wakes it again if events are left.
    void ContinueLater();
    // Events posted and not yet taken.
    std::size_t Queued();
    // The window's thread, before the window is destroyed: events still
    // queued are dropped and later posts fail.
    void Close();

private:
    void Wake();

    const int eventFd_;
    QSocketNotifier* notifier_; // the window's thread only; owned until Close()
    // The lock makes "still there" and "queue the event" one step, so no
    // event is ever queued for a window being destroyed.
    std::mutex mutex_;
    bool open_ = true;
    std::deque<WindowEvent> queue_;
    // The window has been woken and not yet found the queue empty: a post
    // need not wake it again.
    bool windowTold_ = false;
};

} // namespace ui
