// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/SessionJournal.h"

#include "sessions/ContactChanges.h"

#include "sessions/Library.h"
#include "sessions/ProcessIdentity.h"
#include "sessions/SessionClosing.h"

#include <algorithm>
#include <limits>

namespace sessions {

// One session from its Begin until a commit closes it; pending_ holds them in begin order, and
// only the last can still be open (endedUtcMs unset).
struct SessionJournal::Pending {
    SessionStart start;
    std::int64_t startedUtcMs = 0;
    // Stays -1 until a commit inserts its row, and is set back to -1 when the file changes under
    // the journal.
    std::int64_t id = -1;                   // once it is in the library
    // Changes move from unsaved into all only after the transaction holding them commits.
    std::vector<keylog::KeyChange> unsaved; // taken from the queue, not yet committed
    std::vector<keylog::KeyChange> all;     // every change, for its figures when it ends
    // The chunk number the next commit's key changes take; advanced only after that commit
    // succeeds.
    std::int64_t nextChunk = 0;
    // A keyer's: the paddle contacts, as the key changes.
    ContactsByPaddle unsavedContacts;
    ContactsByPaddle allContacts;
    // Shared by both paddles: a commit writing contacts on either advances it, so one paddle's
    // chunk numbers may skip.
    std::int64_t nextContactChunk = 0;
    // Set by End, by the next Begin or when the journal stops; the commit that follows closes the
    // session and drops it from memory.
    std::optional<std::int64_t> endedUtcMs;
};

namespace {

// Ids joined for a notice: 3 and 7 give "3, 7".
std::string Listed(const std::vector<std::int64_t>& ids) {
    std::string list;
    for (std::int64_t id : ids)
        list += (list.empty() ? "" : ", ") + std::to_string(id);
    return list;
}

} // namespace

// The writer thread starts at once and runs Run, which opens the library itself.
SessionJournal::SessionJournal(std::string libraryPath, Summarizer summarize, Notice notice,
                               Kept kept)
    : path_(std::move(libraryPath)), summarize_(std::move(summarize)), notice_(std::move(notice)),
      kept_(std::move(kept)), writer_([this](std::stop_token stop) { Run(stop); }) {}

// The notify wakes a writer waiting out its drain interval; Run then takes what is left, ends any
// open session and commits before join returns.
SessionJournal::~SessionJournal() {
    writer_.request_stop();
    wake_.notify_all();
    writer_.join();
}

void SessionJournal::Issue(Command command) {
    // The counts read here tell Run how many recorded changes and contacts it must take from the
    // queues before applying this command, so each change lands in the session current when it was
    // recorded.
    command.atChange = recorded_.load(std::memory_order_acquire);
    command.atContact = recordedContacts_.load(std::memory_order_acquire);
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    wake_.notify_all();
}

void SessionJournal::Begin(SessionStart start) {
    // The time is stamped on the caller's thread when issued, not when the writer applies it.
    Issue({Command::Kind::Begin, 0, 0, std::move(start), NowUtcMs(), nullptr});
}

void SessionJournal::End() {
    Issue({Command::Kind::End, 0, 0, {}, NowUtcMs(), nullptr});
}

// Blocks until the writer's next commit answers: true when everything pending was written, false
// when it could not be.
bool SessionJournal::Flush() {
    auto flushed = std::make_shared<std::promise<bool>>();
    std::future<bool> done = flushed->get_future();
    Issue({Command::Kind::Flush, 0, 0, {}, 0, flushed});
    return done.get();
}

// A copy taken under the lock, since the writer thread sets it in OpenLibrary.
std::vector<std::int64_t> SessionJournal::Interrupted() const {
    std::lock_guard lock(mutex_);
    return interrupted_;
}

void SessionJournal::Run(std::stop_token stop) {
    OpenLibrary();
    // Taken after opening, so the first timed commit comes a full interval later.
    lastCommit_ = std::chrono::steady_clock::now();
    for (;;) {
        // Read before waiting: once a stop is asked, one last pass runs without waiting.
        const bool stopping = stop.stop_requested();
        std::vector<Command> commands;
        {
            std::unique_lock lock(mutex_);
            // Returns on a queued command, a stop request or after kDrainInterval.
            if (!stopping)
                wake_.wait_for(lock, stop, kDrainInterval, [this] { return !commands_.empty(); });
            // Every queued command is taken at once and applied after the lock is released, so
            // Issue is never held up by the writing.
            commands.swap(commands_);
        }
        bool commitNow = false;
        for (Command& command : commands) {
            // Every change recorded before the command was issued is in the
            // queue already: take those, and only those, first.
            while (taken_ < command.atChange || takenContacts_ < command.atContact)
                Drain();
            Apply(command);
            // A Begin alone forces no commit, since a session with no change is not written yet.
            commitNow = commitNow || command.kind != Command::Kind::Begin;
        }
        // Takes what was recorded after the last command, for the commit below.
        Drain();
        const auto now = std::chrono::steady_clock::now();
        if (stopping) {
            // An open session is ended now, so the last commit closes it rather than leaving it
            // open in the file.
            if (!pending_.empty() && !pending_.back()->endedUtcMs)
                pending_.back()->endedUtcMs = NowUtcMs();
            Commit();
            for (auto& flushed : flushes_)
                flushed->set_value(false);
            return;
        }
        // Otherwise a commit waits for kCommitInterval, gathering changes into fewer transactions.
        if (commitNow || now - lastCommit_ >= kCommitInterval)
            Commit();
    }
}

void SessionJournal::Drain() {
    keylog::KeyChange change;
    // Chosen once per call: the last session, when it has not ended.
    Pending* open =
        !pending_.empty() && !pending_.back()->endedUtcMs ? pending_.back().get() : nullptr;
    while (queue_.TryPop(change)) {
        // Counted even when dropped, so taken_ keeps pace with the counts in each command and the
        // loop in Run ends.
        ++taken_;
        // A change with no session begun belongs to nothing the user keeps.
        if (open)
            open->unsaved.push_back(change);
    }
    PaddleContact contact;
    while (contactQueue_.TryPop(contact)) {
        ++takenContacts_;
        // A contact is kept only for a session begun with a keyer, and only for a paddle index the
        // array has.
        if (open && !open->start.keyerJson.empty() && contact.paddle < ContactsByPaddle{}.size())
            open->unsavedContacts[contact.paddle].push_back(contact.change);
    }
}

void SessionJournal::Apply(Command& command) {
    switch (command.kind) {
    case Command::Kind::Begin: {
        // The new session's start ends the open one, so at most one session is open at a time.
        if (!pending_.empty() && !pending_.back()->endedUtcMs)
            pending_.back()->endedUtcMs = command.atUtcMs;
        auto session = std::make_unique<Pending>();
        session->start = std::move(command.start);
        session->startedUtcMs = command.atUtcMs;
        pending_.push_back(std::move(session));
        return;
    }
    case Command::Kind::End:
        if (!pending_.empty() && !pending_.back()->endedUtcMs)
            pending_.back()->endedUtcMs = command.atUtcMs;
        return;
    case Command::Kind::Flush:
        flushes_.push_back(std::move(command.flushed));
        nextTry_ = {}; // now, even while the library is failing
        return;
    }
}

bool SessionJournal::OpenLibrary() {
    try {
        std::string aside;
        library_ = Library::OpenAsOwner(path_, &aside);
        // A non-empty name means a damaged file was renamed aside and a fresh one made.
        if (!aside.empty())
            notice_("The session library " + path_ + " could not be read: it was kept as " + aside +
                    " and a new one was made.");
        // Reopening found a different file from the last one, so sessions already committed are
        // written again into this one; on the first open libraryFile_ is empty and this is
        // skipped.
        if (libraryFile_ && library_->Identity() != libraryFile_)
            RehomePending();
        libraryFile_ = library_->Identity();
        // Runs on every successful open, so a reopen also closes sessions left open by processes
        // that have ended.
        const std::vector<std::int64_t> closed = library_->CloseInterrupted(summarize_);
        if (!closed.empty()) {
            {
                std::lock_guard lock(mutex_);
                interrupted_ = closed;
            }
            notice_(std::string(closed.size() == 1
                                    ? "An interrupted recording was kept: session "
                                    : "Interrupted recordings were kept: sessions ") +
                    Listed(closed) + ", in Log > History… (" + path_ + ").");
        }
        return true;
    } catch (const std::exception& error) {
        library_.reset();
        failingNow_ = true;
        // Only the first failure of a run of failures is told; failing_ stays set until a write
        // succeeds.
        if (!failing_)
            notice_("The session library " + path_ + " cannot be opened (" + error.what() +
                    "): recordings stay in the box and are kept once it can be written.");
        failing_ = true;
        return false;
    }
}

void SessionJournal::WriteAll() {
    Connection& db = library_->Database();
    const ProcessIdentity self = ThisProcess();
    std::vector<std::int64_t> ids;
    // Every pending session goes into one transaction; nothing in memory changes until it commits,
    // so a throw leaves pending_ as it was for the next try.
    Transaction writing(db);
    Statement insertSession(db, "INSERT INTO sessions(kind, state, started_utc_ms, utc_offset_s, "
                                "source, port, writer_pid, writer_start, drill, keyer) "
                                "VALUES(?, 'open', ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement insertChunk(db, "INSERT INTO key_chunks(session_id, chunk, data) VALUES(?, ?, ?)");
    Statement insertContacts(
        db, "INSERT INTO contact_chunks(session_id, paddle, chunk, data) VALUES(?, ?, ?, ?)");
    Statement count(db, "UPDATE sessions SET changes = ? WHERE id = ?");
    for (const auto& session : pending_) {
        std::int64_t id = session->id;
        // A session is kept from its first change: one that records nothing
        // (a port opened and closed) never is.
        if (id < 0 && session->unsaved.empty()) {
            // A placeholder keeps ids in step with pending_ by index.
            ids.push_back(-1);
            continue;
        }
        if (id < 0) {
            insertSession.Bind(1, NameOf(session->start.kind))
                .Bind(2, session->startedUtcMs)
                .Bind(3, std::int64_t{LocalOffsetS(session->startedUtcMs)})
                .Bind(4, session->start.source)
                .Bind(5, session->start.port)
                .Bind(6, self.pid)
                .Bind(7, self.startTicks);
            if (const auto& drill = session->start.drill)
                insertSession.Bind(8, DrillJson(*drill));
            else
                insertSession.BindNull(8);
            if (!session->start.keyerJson.empty())
                insertSession.Bind(9, session->start.keyerJson);
            else
                insertSession.BindNull(9);
            insertSession.Run();
            id = db.LastInsertId();
        }
        ids.push_back(id);
        const std::int64_t total =
            static_cast<std::int64_t>(session->all.size() + session->unsaved.size());
        if (!session->unsaved.empty()) {
            // Each commit writes one chunk of the changes taken since the last: three commits with
            // changes make chunks 0, 1 and 2.
            insertChunk.Bind(1, id)
                .Bind(2, session->nextChunk)
                .BindBlob(3, PackKeyChanges(session->unsaved))
                .Run();
            // The count covers committed and unsaved changes: 40 committed and 10 new store 50.
            count.Bind(1, total).Bind(2, id).Run();
        }
        for (std::size_t paddle = 0; paddle < session->unsavedContacts.size(); ++paddle)
            if (!session->unsavedContacts[paddle].empty())
                insertContacts.Bind(1, id)
                    .Bind(2, static_cast<std::int64_t>(paddle))
                    .Bind(3, session->nextContactChunk)
                    .BindBlob(4, PackKeyChanges(session->unsavedContacts[paddle]))
                    .Run();
        if (session->endedUtcMs) {
            // Copies, since all and allContacts may only grow after the commit.
            std::vector<keylog::KeyChange> every = session->all;
            every.insert(every.end(), session->unsaved.begin(), session->unsaved.end());
            ContactsByPaddle contacts = session->allContacts;
            for (std::size_t paddle = 0; paddle < contacts.size(); ++paddle)
                contacts[paddle].insert(contacts[paddle].end(),
                                        session->unsavedContacts[paddle].begin(),
                                        session->unsavedContacts[paddle].end());
            // The figures are made from every change and contact, and the session is closed in the
            // same transaction as its last chunk.
            CloseSession(db, id, SessionState::Closed, *session->endedUtcMs, every,
                         summarize_(SessionToClose{every, session->start.drill,
                                                   session->start.keyerJson, std::move(contacts)}));
        }
    }
    writing.Commit();
    // Only now is it theirs: a rolled-back insert is made again next time.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        Pending& session = *pending_[i];
        // Ended sessions that never had a change get -1 here and are dropped below without ever
        // being written.
        session.id = ids[i];
        if (!session.unsaved.empty()) {
            ++session.nextChunk;
            session.all.insert(session.all.end(), session.unsaved.begin(), session.unsaved.end());
            session.unsaved.clear();
        }
        bool contactsWritten = false;
        for (std::size_t paddle = 0; paddle < session.unsavedContacts.size(); ++paddle) {
            auto& unsaved = session.unsavedContacts[paddle];
            contactsWritten = contactsWritten || !unsaved.empty();
            auto& all = session.allContacts[paddle];
            all.insert(all.end(), unsaved.begin(), unsaved.end());
            unsaved.clear();
        }
        if (contactsWritten)
            ++session.nextContactChunk;
        if (session.id >= 0)
            lastSessionId_.store(session.id);
        // Told once per session, for each one this commit closed.
        if (session.endedUtcMs && session.id >= 0 && kept_)
            kept_(session.id);
    }
    // Ended sessions leave memory now; the open one, if any, stays for the next commit.
    std::erase_if(pending_, [](const auto& session) { return session->endedUtcMs.has_value(); });
}

// True when nothing is open or the file is still in place; otherwise the connection is dropped, so
// Commit opens the file now at the path and OpenLibrary rewrites the pending sessions there.
bool SessionJournal::StillWritingWhereReadersRead() {
    if (!library_ || library_->StillAtPath())
        return true;
    notice_("The session library " + path_ +
            " was moved or replaced while the program ran: the sessions under way are kept "
            "in the file now there.");
    library_.reset();
    return false;
}

void SessionJournal::RehomePending() {
    // What was committed of them lies in the file that went: each is
    // written again from its first change, under a new id.
    for (auto& session : pending_) {
        // One never committed already holds every change in unsaved.
        if (session->id < 0)
            continue;
        session->id = -1;
        // Committed changes go before the unsaved ones, keeping time order for the chunk written
        // next.
        session->unsaved.insert(session->unsaved.begin(), session->all.begin(), session->all.end());
        session->all.clear();
        session->nextChunk = 0;
        for (std::size_t paddle = 0; paddle < session->allContacts.size(); ++paddle) {
            auto& unsaved = session->unsavedContacts[paddle];
            auto& all = session->allContacts[paddle];
            unsaved.insert(unsaved.begin(), all.begin(), all.end());
            all.clear();
        }
        session->nextContactChunk = 0;
    }
}

bool SessionJournal::Commit() {
    const auto now = std::chrono::steady_clock::now();
    lastCommit_ = now;
    // While failing, no attempt is made before nextTry_ unless a Flush is waiting.
    if (failing_ && now < nextTry_ && flushes_.empty())
        return false; // resting; what came in waits in memory
    bool written = false;
    // Checked first, so a file moved away is reopened at the path within this same commit.
    StillWritingWhereReadersRead();
    // Opens a connection when there is none, after a failure or a move.
    if (library_ || OpenLibrary()) {
        try {
            WriteAll();
            written = true;
            failingNow_ = false;
            if (failing_)
                notice_("The session library " + path_ + " is written again.");
            failing_ = false;
        } catch (const std::exception& error) {
            // A connection that met a damaged file or a vanished folder is
            // opened afresh next time.
            library_.reset();
            const auto* database = dynamic_cast<const DatabaseError*>(&error);
            // A damaged file met for the first time is not counted as failing: nextTry_ is left as
            // it is, so the next commit tries at once and OpenAsOwner then sets the file aside.
            if (database && database->Damaged() && !failing_) {
                // Set aside and made anew at the next commit, which says so.
                for (auto& flushed : flushes_)
                    flushed->set_value(false);
                flushes_.clear();
                return false;
            }
            failingNow_ = true;
            if (!failing_)
                notice_("The session library " + path_ + " cannot be written (" + error.what() +
                        "): the recording goes on in the box and is kept once it can be.");
            failing_ = true;
        }
    }
    if (!written)
        nextTry_ = now + kRetryInterval;
    // Each waiting Flush learns this attempt's result.
    for (auto& flushed : flushes_)
        flushed->set_value(written);
    flushes_.clear();
    return written;
}

} // namespace sessions
