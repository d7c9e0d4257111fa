// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "lockfree/SpscQueue.h"
#include "sessions/ContactChanges.h"
#include "sessions/KeyChangeCodec.h"
#include "sessions/Library.h"
#include "sessions/Session.h"
#include "sessions/SessionClosing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sessions {

// What a session is when it begins.
struct SessionStart {
    SessionKind kind = SessionKind::Recording;
    std::string source; // the key source
    std::string port;
    std::optional<DrillTaken> drill; // a practice attempt's
    std::string keyerJson = "";      // the keyer's settings when a keyer keys it
};

// Writes sessions into the library as they are keyed, on a thread of its
// own: the thread that takes the recording's changes (a key watcher's, the
// keyer's, a sound input's reader, or the window's for the keyboard) hands
// each over through a queue without locks, and the writer commits what
// came in once a second in one transaction with a sync, so a killed
// program loses at most the last second and neither that thread nor the
// window ever waits for the disk.
//
// The journal owns the library's file: it alone makes it, brings it to the
// current layout and sets a damaged one aside. At its start the writer
// closes sessions left open by a program that no longer runs, as
// interrupted. Should the file at its path stop being the one it writes
// (set aside by another copy of the program, moved, replaced), the sessions
// under way are written whole into the file now there, where the history
// and the command line read. When the library cannot be written (a
// read-only folder, a full disk) the changes wait in memory and the writer
// tries again every few seconds; the notice says so once.
class SessionJournal {
public:
    // Told, on the writer's thread, what the user should hear about the
    // library: a file set aside, recordings kept after an interruption,
    // writing that failed or works again.
    using Notice = std::function<void(const std::string&)>;
    // Told, on the writer's thread, that a session has ended and is in the
    // library with its figures, so a view of the library can read it again.
    using Kept = std::function<void(std::int64_t id)>;

    // summarize makes each session's figures as it closes, on the
    // writer's thread.
    SessionJournal(std::string libraryPath, Summarizer summarize, Notice notice, Kept kept = {});
    // Ends the open session, writes what waits and ends the thread.
    ~SessionJournal();
    SessionJournal(const SessionJournal&) = delete;
    SessionJournal& operator=(const SessionJournal&) = delete;

    // The window's thread, while no change is being recorded: the changes
    // recorded after Begin and before End are the session's. A session
    // that records no change is not kept.
    void Begin(SessionStart start);
    void End();

    // The one thread that takes the recording's changes (the queue has a
    // single producer: recordings follow one another, each with its own
    // source): never locks, allocates or waits. A change the queue has no
    // room for is counted in Lost().
    void Record(std::int64_t timeMs, bool down) noexcept {
        if (queue_.TryPush(keylog::KeyChange{timeMs, down}))
            recorded_.fetch_add(1, std::memory_order_release);
        else
            lost_.fetch_add(1, std::memory_order_relaxed);
    }

    // The keyer's thread: a paddle contact as the keyer took it, on the
    // clock of the key changes. As Record: never locks, allocates or waits.
    // paddle: kDitPaddle or kDahPaddle.
    void RecordContact(std::uint8_t paddle, bool closed, std::int64_t timeMs) noexcept {
        if (contactQueue_.TryPush(PaddleContact{paddle, keylog::KeyChange{timeMs, closed}}))
            recordedContacts_.fetch_add(1, std::memory_order_release);
        else
            lost_.fetch_add(1, std::memory_order_relaxed);
    }

    // Waits until everything handed over so far is committed, or failed to
    // be (for tests and benchmarks); true when committed.
    bool Flush();

    std::uint64_t Lost() const { return lost_.load(std::memory_order_relaxed); }
    // Whether the library cannot be written now (any thread).
    bool Failing() const { return failingNow_.load(); }
    // The id of the session under way or the last one, once it is in the
    // library (-1 before).
    std::int64_t LastSessionId() const { return lastSessionId_.load(); }
    // The sessions closed as interrupted when the writer started.
    std::vector<std::int64_t> Interrupted() const;

    // How often the writer takes the changes from the queue: far more often
    // than it commits, so a storm of contact bounce never fills it.
    static constexpr std::chrono::milliseconds kDrainInterval{20};
    // How often what came in is committed: the most a killed program loses.
    static constexpr std::chrono::milliseconds kCommitInterval{1000};
    // How long a library that cannot be written rests before the next try.
    static constexpr std::chrono::milliseconds kRetryInterval{5000};

private:
    struct Command {
        enum class Kind { Begin, End, Flush } kind;
        std::uint64_t atChange;  // the changes recorded before it
        std::uint64_t atContact; // the contacts recorded before it
        SessionStart start;
        std::int64_t atUtcMs;
        std::shared_ptr<std::promise<bool>> flushed;
    };
    struct Pending;

    void Issue(Command command);
    void Run(std::stop_token stop);
    void Drain();
    void Apply(Command& command);
    bool Commit();
    bool OpenLibrary();
    bool StillWritingWhereReadersRead();
    void RehomePending();
    void WriteAll();

    std::string path_;
    Summarizer summarize_;
    Notice notice_;
    Kept kept_;
    lockfree::SpscQueue<keylog::KeyChange, 1 << 16> queue_;
    lockfree::SpscQueue<PaddleContact, 1 << 14> contactQueue_;
    std::atomic<std::uint64_t> recorded_{0};
    std::atomic<std::uint64_t> recordedContacts_{0};
    std::atomic<std::uint64_t> lost_{0};
    std::atomic<std::int64_t> lastSessionId_{-1};
    std::atomic<bool> failingNow_{false};

    mutable std::mutex mutex_; // guards commands_ and interrupted_
    std::condition_variable_any wake_;
    std::vector<Command> commands_;
    std::vector<std::int64_t> interrupted_;

    // The writer's own.
    std::unique_ptr<Library> library_;
    std::optional<Library::FileIdentity> libraryFile_; // the file library_ opened
    std::vector<std::unique_ptr<Pending>> pending_;    // the open one last
    std::uint64_t taken_ = 0;                          // changes taken from the queue
    std::uint64_t takenContacts_ = 0;                  // contacts taken from theirs
    bool failing_ = false;
    std::chrono::steady_clock::time_point lastCommit_;
    std::chrono::steady_clock::time_point nextTry_;
    std::vector<std::shared_ptr<std::promise<bool>>> flushes_;

    std::jthread writer_; // last: starts once everything above is made
};

} // namespace sessions
