// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QObject>

#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

class QSocketNotifier;

namespace background {

// Runs one piece of work at a time on a thread of its own and hands what it
// made to the thread that owns this object (the GUI thread), woken through
// an eventfd: the result passes under a mutex both threads see, never
// through Qt's event queue, so nothing Qt does in between can reorder or
// drop it.
//
// The work returns a delivery, which runs on the owner's thread once the
// work is done; the delivery is where the result is put in place. A task
// destroyed while its work runs asks the work to stop and waits for it; a
// delivery not yet run then never runs.
class BackgroundTask : public QObject {
    Q_OBJECT
public:
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery(std::stop_token)>;

    explicit BackgroundTask(QObject* parent = nullptr);
    ~BackgroundTask() override;

    // Whether work is under way or its delivery still to run (owner's
    // thread only).
    bool Busy() const { return busy_; }
    // Starts the work; false, and nothing started, while earlier work is
    // busy.
    bool Start(Work work);

private:
    void Deliver();

    int eventFd_;
    QSocketNotifier* notifier_;
    std::jthread worker_;
    bool busy_ = false;
    std::mutex mutex_;
    Delivery delivery_; // guarded by mutex_
};

} // namespace background
