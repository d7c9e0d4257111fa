// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/EventQueue.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace ui {

namespace {

int NewEventFd() {
    const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("no eventfd for the window's events");
    return fd;
}

} // namespace

EventQueue::EventQueue(QObject* window, std::function<void()> onWake)
    : eventFd_(NewEventFd()), notifier_(new QSocketNotifier(eventFd_, QSocketNotifier::Read)) {
    QObject::connect(
        notifier_, &QSocketNotifier::activated, window, [this, onWake = std::move(onWake)] {
            std::uint64_t count = 0;
            // Reading resets the counter; the queue says what waits.
            [[maybe_unused]] const ssize_t got = ::read(eventFd_, &count, sizeof count);
            onWake();
        });
}

EventQueue::~EventQueue() {
    ::close(eventFd_);
}

void EventQueue::Wake() {
    const std::uint64_t one = 1;
    // Only fails when the counter is already huge: the window is woken anyway.
    [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
}

bool EventQueue::Post(const WindowEvent& event) {
    std::lock_guard lock(mutex_);
    if (!open_)
        return false;
    queue_.push_back(event);
    if (!windowTold_) {
        windowTold_ = true;
        Wake();
    }
    return true;
}

void EventQueue::KeyChanged(keylog::KeyChange change) {
    // A recording's times are a 32-bit count of milliseconds.
    Post(WindowEvent{WindowEvent::Kind::KeyChanged, change.down,
                     static_cast<std::uint32_t>(change.timeMs)});
}

void EventQueue::ContactTaken(keyer::Paddle paddle, bool closed, std::uint32_t elapsedMs) {
    Post(WindowEvent{
        WindowEvent::Kind::ContactTaken, closed, elapsedMs, {}, static_cast<std::uint8_t>(paddle)});
}

std::optional<WindowEvent> EventQueue::TakeNext() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) {
        windowTold_ = false;
        return std::nullopt;
    }
    const WindowEvent event = queue_.front();
    queue_.pop_front();
    return event;
}

void EventQueue::ContinueLater() {
    std::lock_guard lock(mutex_);
    if (!open_ || queue_.empty()) {
        windowTold_ = false;
        return;
    }
    // Seen at the event loop's next turn, after what is ready meanwhile.
    Wake();
}

std::size_t EventQueue::Queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void EventQueue::Close() {
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        queue_.clear();
    }
    delete notifier_;
    notifier_ = nullptr;
}

} // namespace ui
