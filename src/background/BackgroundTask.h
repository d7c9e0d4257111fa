// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

class QSocketNotifier;

namespace background {

// What a piece of work sees of its task: whether it is asked to stop, and
// where it tells how far it has got.
class TaskContext {
public:
    bool StopRequested() const { return stop_.stop_requested(); }
    std::stop_token StopToken() const { return stop_; }
    // done of total; the owner hears of it when the thousandth changes.
    void Report(std::int64_t done, std::int64_t total) const;

private:
    friend class BackgroundTask;
    TaskContext(std::stop_token stop, class BackgroundTask& task) : stop_(stop), task_(task) {}
    std::stop_token stop_;
    class BackgroundTask& task_;
};

// Runs one piece of work at a time on a thread of its own (a jthread) and
// hands what it made to the thread that owns this object (the GUI thread),
// woken through an eventfd: the result passes under a mutex both threads
// see, never through Qt's event queue, so nothing Qt does in between can
// reorder or drop it. The windows that use it (the main window, the
// analysis, score and history windows) each have one; none depends on
// another's event queue.
//
// The work returns a delivery, which runs on the owner's thread once the
// work is done; the delivery is where the result is put in place. Progress
// is told through Progressed, on the owner's thread, only when it moves by
// a thousandth. Cancel asks the work to stop; a task destroyed while its
// work runs asks it to stop and waits for it, and its delivery never runs.
class BackgroundTask : public QObject {
    Q_OBJECT
public:
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery(const TaskContext&)>;

    explicit BackgroundTask(QObject* parent = nullptr);
    ~BackgroundTask() override;

    // Whether work is under way or its delivery still to run (owner's
    // thread only).
    bool Busy() const { return busy_; }
    // Starts the work; false, and nothing started, while earlier work is
    // busy.
    bool Start(Work work);
    // Asks the work under way to stop; its delivery still runs.
    void Cancel();
    // Waits for the work under way and runs its delivery now (for a
    // caller that cannot go on without the result).
    void Finish();

signals:
    void Progressed(int permille);

private:
    friend class TaskContext;
    void Wake();
    void Woken();
    void Deliver();

    int eventFd_;
    QSocketNotifier* notifier_;
    std::jthread worker_;
    bool busy_ = false;
    std::atomic<int> permille_{-1};
    int permilleShown_ = -1; // owner's thread
    std::mutex mutex_;
    Delivery delivery_; // guarded by mutex_
};

} // namespace background
