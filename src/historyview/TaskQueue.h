// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "background/BackgroundTask.h"

#include <QObject>

#include <deque>

namespace historyview {

// Work for the library run in the order it was asked for, one piece at a
// time off the GUI thread: a deletion is done before the list read after
// it, and a file is written before the next. Each piece's delivery runs on
// the owner's thread.
class TaskQueue : public QObject {
public:
    explicit TaskQueue(QObject* parent = nullptr);

    void Add(background::BackgroundTask::Work work);
    // Whether anything is waiting or under way.
    bool Busy() const { return task_->Busy() || !waiting_.empty(); }

private:
    void StartNext();

    background::BackgroundTask* task_;
    std::deque<background::BackgroundTask::Work> waiting_;
};

} // namespace historyview
