// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/TaskQueue.h"

namespace historyview {

TaskQueue::TaskQueue(QObject* parent)
    : QObject(parent), task_(new background::BackgroundTask(this)) {}

void TaskQueue::Add(background::BackgroundTask::Work work) {
    waiting_.push_back(std::move(work));
    StartNext();
}

void TaskQueue::StartNext() {
    if (task_->Busy() || waiting_.empty())
        return;
    background::BackgroundTask::Work work = std::move(waiting_.front());
    waiting_.pop_front();
    task_->Start([this, work = std::move(work)](const background::TaskContext& context) {
        background::BackgroundTask::Delivery delivery = work(context);
        // Runs on the owner's thread once the task is free again.
        return background::BackgroundTask::Delivery([this, delivery = std::move(delivery)] {
            if (delivery)
                delivery();
            StartNext();
        });
    });
}

} // namespace historyview
