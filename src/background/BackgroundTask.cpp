// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "background/BackgroundTask.h"

#include <QSocketNotifier>

#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace background {

namespace {
// Progress is kept in thousandths: done 3 of total 7 gives 3 * 1000 / 7 = 428.
constexpr std::int64_t kSteps = 1000;
}

void TaskContext::Report(std::int64_t done, std::int64_t total) const {
    // A total of zero or less reports nothing, which also avoids dividing by zero.
    if (total <= 0)
        return;
    // Done is capped at total, so the figure never passes 1000.
    const auto permille = static_cast<int>(std::min(done, total) * kSteps / total);
    // Only a changed figure writes to the eventfd, so repeated reports of one thousandth cost no
    // wake.
    if (task_.permille_.exchange(permille) != permille)
        task_.Wake();
}

BackgroundTask::BackgroundTask(QObject* parent)
    : QObject(parent), eventFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (eventFd_ < 0)
        throw std::runtime_error("no eventfd for background work");
    notifier_ = new QSocketNotifier(eventFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &BackgroundTask::Woken);
}

// The worker is stopped and joined before the eventfd closes, because its Wake writes to it.
BackgroundTask::~BackgroundTask() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
    delete notifier_;
    ::close(eventFd_);
}

void BackgroundTask::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd_, &one, sizeof one);
}

bool BackgroundTask::Start(Work work) {
    // One piece of work at a time: busy_ clears only in Deliver.
    if (busy_)
        return false;
    if (worker_.joinable())
        worker_.join();
    busy_ = true;
    // -1 means no progress yet, so Woken emits nothing before the first Report.
    permille_ = -1;
    permilleShown_ = -1;
    worker_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        Delivery delivery = work(TaskContext(stop, *this));
        {
            std::lock_guard lock(mutex_);
            // An empty delivery becomes a no-op, so Deliver still finds one and clears busy_.
            delivery_ = delivery ? std::move(delivery) : [] {
            };
        }
        Wake();
    });
    return true;
}

void BackgroundTask::Cancel() {
    if (worker_.joinable())
        worker_.request_stop();
}

void BackgroundTask::Finish() {
    if (!busy_)
        return;
    // Blocks until the worker ends, then delivers on this thread without waiting for the notifier.
    if (worker_.joinable())
        worker_.join();
    Deliver();
}

void BackgroundTask::Woken() {
    std::uint64_t count = 0;
    // Reading resets the eventfd counter, so several wakes fold into one call.
    [[maybe_unused]] const ssize_t got = ::read(eventFd_, &count, sizeof count);
    const int permille = permille_.load();
    if (busy_ && permille != permilleShown_ && permille >= 0) {
        permilleShown_ = permille;
        emit Progressed(permille);
    }
    Deliver();
}

void BackgroundTask::Deliver() {
    Delivery delivery;
    {
        std::lock_guard lock(mutex_);
        delivery.swap(delivery_);
    }
    if (!delivery)
        return;
    if (worker_.joinable())
        worker_.join();
    busy_ = false;
    // Last: the delivery may start the next piece of work.
    delivery();
}

} // namespace background
