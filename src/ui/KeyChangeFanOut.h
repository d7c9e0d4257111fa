// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/KeyChange.h"
#include "recording/KeyerRun.h"
#include "sessions/SessionJournal.h"
#include "ui/EventQueue.h"

namespace ui {

// Hands each key change, on the thread that took it (a key watcher's, the
// keyer's, a sound input's reader, or the window's for the keyboard), to
// the session journal (without a lock) and to the window's queue (for the
// box).
class KeyChangeFanOut final : public keylog::KeyChangeListener, public recording::ContactsTaken {
public:
    explicit KeyChangeFanOut(EventQueue& window) : window_(window) {}
    // Set while nothing records.
    void SetJournal(sessions::SessionJournal* journal) { journal_ = journal; }

    void KeyChanged(keylog::KeyChange change) override {
        if (journal_)
            journal_->Record(change.timeMs, change.down);
        window_.KeyChanged(change);
    }

    // A keyer's contacts are kept in the library beside its key changes.
    void ContactTaken(keyer::Paddle paddle, bool closed, std::uint32_t elapsedMs) override {
        if (journal_)
            journal_->RecordContact(static_cast<std::uint8_t>(paddle), closed, elapsedMs);
        window_.ContactTaken(paddle, closed, elapsedMs);
    }

private:
    EventQueue& window_;
    sessions::SessionJournal* journal_ = nullptr;
};

} // namespace ui
