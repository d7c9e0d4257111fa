// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "background/BackgroundTask.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

using background::BackgroundTask;
using background::TaskContext;

// Progress and the delivery reach this thread only through its event loop, so the wait pumps
// events, giving up after 10 seconds.
template <class Done> bool ProcessEventsUntil(Done done) {
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

TEST(BackgroundTaskTest, ProgressComesInOrderAndTheDeliveryLast) {
    BackgroundTask task;
    std::vector<int> told;
    bool delivered = false;
    QObject::connect(&task, &BackgroundTask::Progressed, [&](int permille) {
        EXPECT_FALSE(delivered) << "no progress after the delivery";
        told.push_back(permille);
    });
    // The work runs away from this thread and reports every step from 0 to 100'000; the callable
    // it returns is the delivery.
    ASSERT_TRUE(task.Start([&](const TaskContext& context) -> BackgroundTask::Delivery {
        for (int done = 0; done <= 100'000; ++done)
            context.Report(done, 100'000);
        return [&] {
            delivered = true;
        };
    }));
    // The first work is still running, so a second Start is refused.
    EXPECT_FALSE(task.Start([](const TaskContext&) { return BackgroundTask::Delivery(); }))
        << "one piece of work at a time";
    ASSERT_TRUE(ProcessEventsUntil([&] { return delivered; }));
    EXPECT_FALSE(task.Busy());
    // 100'001 reports arrive as permille values that only ever rise and never repeat.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_TRUE(std::adjacent_find(told.begin(), told.end()) == told.end()) << "each value once";
}

TEST(BackgroundTaskTest, CancelStopsTheWorkAndItsDeliveryStillRuns) {
    BackgroundTask task;
    std::atomic<bool> started{false};
    bool stoppedEarly = false;
    task.Start([&](const TaskContext& context) -> BackgroundTask::Delivery {
        started = true;
        // The work spins until the cancel is seen.
        while (!context.StopRequested()) {
        }
        return [&] {
            stoppedEarly = true;
        };
    });
    // Spins until the work is running, so the cancel reaches work under way.
    while (!started) {
    }
    task.Cancel();
    // Finish waits for the work and runs its delivery here, so the flag is set with no event
    // processing.
    task.Finish();
    EXPECT_TRUE(stoppedEarly);
    EXPECT_FALSE(task.Busy());
}

TEST(BackgroundTaskTest, ATaskDestroyedMidWorkStopsItAndNeverDelivers) {
    bool delivered = false;
    std::atomic<bool> started{false};
    {
        BackgroundTask task;
        task.Start([&](const TaskContext& context) -> BackgroundTask::Delivery {
            started = true;
            while (!context.StopRequested()) {
            }
            return [&] {
                delivered = true;
            };
        });
        while (!started) {
        }
    }
    // Processes any delivery that might have been posted, so the check below would see it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

} // namespace
