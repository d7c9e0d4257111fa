// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "background/BackgroundTask.h"

#include <QSocketNotifier>

#include <cstdint>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace background {

BackgroundTask::BackgroundTask(QObject* parent)
    : QObject(parent), eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (eventFd_ < 0)
        throw std::runtime_error("no eventfd for background work");
    notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &BackgroundTask::Deliver);
}

BackgroundTask::~BackgroundTask() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    delete notifier_;
    ::close(eventFd_);
}

bool BackgroundTask::Start(Work work) {
    if (busy_)
        return false;
    if (worker_.joinable())
        worker_.join();
    busy_ = true;
    worker_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        Delivery delivery = work(stop);
        {
            std::lock_guard lock(mutex_);
            delivery_ = delivery ? std::move(delivery) : [] {
            };
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
    });
    return true;
}

void BackgroundTask::Deliver() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(eventFd_, &count, sizeof count);
    Delivery delivery;
    {
        std::lock_guard lock(mutex_);
        delivery.swap(delivery_);
    }
    if (!delivery)
        return;
    worker_.join();
    busy_ = false;
    // Last: the delivery may start the next piece of work.
    delivery();
}

} // namespace background
