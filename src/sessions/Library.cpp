// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Library.h"

#include "log/KeyingLog.h"
#include "log/TextLog.h"
#include "sessions/FilterSql.h"
#include "sessions/ProcessIdentity.h"
#include "sessions/Schema.h"
#include "sessions/SessionClosing.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace sessions {

namespace {

// ReadSummary reads these columns by position 0 to 12, and Find appends figures, drill and score
// as 13 to 15. Reordering this list means changing those indices too.
constexpr const char* kSummaryColumns =
    "id, kind, state, started_utc_ms, utc_offset_s, ended_utc_ms, source, port, title, changes, "
    "length_ms, wpm, accuracy_pct";

SessionSummary ReadSummary(const Statement& row) {
    SessionSummary summary;
    summary.id = row.Integer(0);
    // Unknown names fall back to a default instead of failing the whole list.
    summary.kind = SessionKindNamed(row.Text(1)).value_or(SessionKind::Recording);
    summary.state = SessionStateNamed(row.Text(2)).value_or(SessionState::Interrupted);
    summary.startedUtcMs = row.Integer(3);
    summary.utcOffsetS = static_cast<std::int32_t>(row.Integer(4));
    // A NULL end time leaves endedUtcMs at its default.
    if (!row.IsNull(5))
        summary.endedUtcMs = row.Integer(5);
    summary.source = row.Text(6);
    summary.port = row.Text(7);
    summary.title = row.Text(8);
    summary.changes = row.Integer(9);
    summary.lengthMs = row.Integer(10);
    summary.wpm = row.OptionalReal(11);
    summary.accuracyPct = row.OptionalReal(12);
    return summary;
}

// A sync at every commit: a committed second survives a power cut; and a
// deleted session takes its chunks and results with it.
void ConfigureWriting(Connection& connection) {
    connection.Execute("PRAGMA synchronous = FULL");
    // SQLite sets foreign_keys per connection, so every connection that writes has to turn it on
    // itself.
    connection.Execute("PRAGMA foreign_keys = ON");
}

void ConfigureOwned(Connection& connection) {
    // WAL mode is stored in the database file. Only the owner sets it; OpenExisting connections
    // simply use it.
    connection.Execute("PRAGMA journal_mode = WAL");
    ConfigureWriting(connection);
    // Only the owner migrates. OpenExisting instead requires the file to be at the current layout
    // already.
    Migrate(connection);
}

// A damaged page shows when it is read: the list reads them all.
void ProbeForDamage(Connection& connection) {
    Statement probe(connection, "SELECT count(*) FROM sessions");
    // Step's result is ignored; what matters is whether reading raises a DatabaseError.
    probe.Step();
}

// Where a damaged file goes: beside it, named for when it was found.
std::string SetAsideName(const std::string& path) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = path + ".damaged-" + stamp;
    // If the name is taken, for example by two damaged files found in the same second, "-2", "-3"
    // and so on are appended until a free name is found.
    for (int n = 2; std::filesystem::exists(name); ++n)
        name = path + ".damaged-" + stamp + "-" + std::to_string(n);
    return name;
}

std::string SetAside(const std::string& path) {
    const std::string aside = SetAsideName(path);
    // Moving the main file throws on failure, which stops the reopen. Failures moving the sidecar
    // files are ignored.
    std::filesystem::rename(path, aside);
    // Its write-ahead log belongs to it, not to the fresh file.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (std::filesystem::exists(path + suffix))
            std::filesystem::rename(path + suffix, aside + suffix, ignored);
    }
    return aside;
}

} // namespace

// These are milliseconds of system_clock since the Unix epoch.
std::int64_t NowUtcMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int32_t LocalOffsetS(std::int64_t utcMs) {
    const std::time_t seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is seconds east of UTC, including daylight saving at that moment. For example,
    // UTC+2 gives 7200.
    return static_cast<std::int32_t>(local.tm_gmtoff);
}

Library::Library(std::string path, std::unique_ptr<Connection> connection,
                 std::optional<FileIdentity> identity)
    : path_(std::move(path)), connection_(std::move(connection)), identity_(identity) {}

// A file is identified by its device and inode. Any stat failure gives nullopt.
std::optional<Library::FileIdentity> Library::IdentityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uintmax_t>(status.st_dev),
                        static_cast<std::uintmax_t>(status.st_ino)};
}

// Unlike IdentityOf, this separates a missing path (nullopt) from other stat failures (thrown). It
// also rejects anything that is not a regular file, such as a folder.
std::optional<Library::FileIdentity> Library::LibraryFileAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw std::system_error(errno, std::generic_category()); // a folder that is a file
    }
    if (!S_ISREG(status.st_mode))
        throw std::runtime_error("it is not a file");
    return FileIdentity{static_cast<std::uintmax_t>(status.st_dev),
                        static_cast<std::uintmax_t>(status.st_ino)};
}

bool Library::StillAtPath() const {
    // This is false once the file is moved, replaced or deleted. An in-memory library has no
    // identity, so this stays true only while nothing exists at the path.
    return IdentityOf(path_) == identity_;
}

std::unique_ptr<Library> Library::OpenAsOwner(const std::string& path, std::string* setAside) {
    // Another copy of the program may be making the file right now: only
    // bytes that do not open as SQLite's own header are someone else's.
    bool holdsSomething = false;
    if (LibraryFileAt(path)) {
        // The buffer is zeroed, so a file shorter than 16 bytes is compared with zeros in the
        // rest.
        char header[16] = {};
        std::ifstream(path, std::ios::binary).read(header, sizeof header);
        // An empty file does not count: SQLite builds a database in it.
        holdsSomething = std::filesystem::file_size(path) > 0 &&
                         std::string_view(header, sizeof header) !=
                             std::string_view("SQLite format 3\0", sizeof header);
    }
    try {
        auto connection = std::make_unique<Connection>(path);
        // SQLite takes a file too short to be a database for an empty one
        // and would write over it: what is there is someone else's.
        if (holdsSomething)
            throw DatabaseError(26 /* SQLITE_NOTADB */, "it holds no session library");
        ConfigureOwned(*connection);
        ProbeForDamage(*connection);
        return std::unique_ptr<Library>(new Library(path, std::move(connection), IdentityOf(path)));
    } catch (const DatabaseError& error) {
        // Any other error propagates unchanged.
        if (!error.Damaged())
            throw;
    }
    // This is reached only for a damaged file: it is moved aside and a fresh library is made at
    // the path.
    const std::string aside = SetAside(path);
    if (setAside)
        *setAside = aside;
    // This second attempt has no catch, so a failure here reaches the caller.
    auto connection = std::make_unique<Connection>(path);
    ConfigureOwned(*connection);
    // The identity is taken after configuring, by which point the file exists.
    return std::unique_ptr<Library>(new Library(path, std::move(connection), IdentityOf(path)));
}

std::unique_ptr<Library> Library::OpenExisting(const std::string& path, OpenMode mode) {
    const std::optional<FileIdentity> identity = LibraryFileAt(path);
    if (!identity) {
        // Nothing kept yet: an empty library of the current layout, in
        // memory, so that a reader lists nothing rather than failing.
        auto empty = std::make_unique<Connection>(":memory:");
        Migrate(*empty);
        // With no identity, StillAtPath turns false once a real file appears at the path.
        return std::unique_ptr<Library>(new Library(path, std::move(empty), std::nullopt));
    }
    auto connection = std::make_unique<Connection>(path, mode);
    // Only a writer needs the full sync and the cascading deletes.
    if (mode == OpenMode::ReadWrite)
        ConfigureWriting(*connection);
    // An existing file is checked here, never migrated.
    RequireCurrentLayout(*connection);
    ProbeForDamage(*connection);
    return std::unique_ptr<Library>(new Library(path, std::move(connection), identity));
}

std::unique_ptr<Library> Library::OpenToRead(const std::string& path) {
    return OpenExisting(path, OpenMode::ReadOnly);
}

std::unique_ptr<Library> Library::OpenToChange(const std::string& path) {
    return OpenExisting(path, OpenMode::ReadWrite);
}

std::vector<SessionSummary> Library::List(const ListFilter& filter) {
    // "WHERE 1" lets FilterCondition append its " AND" terms with nothing before them.
    Statement list(*connection_, std::string("SELECT ") + kSummaryColumns +
                                     " FROM sessions WHERE 1" + FilterCondition(filter) +
                                     " ORDER BY started_utc_ms DESC, id DESC");
    BindFilter(list, filter);
    std::vector<SessionSummary> sessions;
    while (list.Step())
        sessions.push_back(ReadSummary(list));
    return sessions;
}

std::optional<SessionDetail> Library::Find(std::int64_t id) {
    Statement find(*connection_, std::string("SELECT ") + kSummaryColumns +
                                     ", figures, drill, score FROM sessions WHERE id = ?");
    find.Bind(1, id);
    if (!find.Step())
        return std::nullopt;
    // Columns 13 to 15 are the three added after the summary columns.
    return SessionDetail{ReadSummary(find), find.Text(13), find.Text(14), find.Text(15)};
}

std::vector<keylog::KeyChange> Library::KeyChangesOf(std::int64_t id) {
    Statement chunks(*connection_,
                     "SELECT data FROM key_chunks WHERE session_id = ? ORDER BY chunk");
    chunks.Bind(1, id);
    std::vector<keylog::KeyChange> changes;
    while (chunks.Step()) {
        const std::optional<std::vector<keylog::KeyChange>> unpacked =
            UnpackKeyChanges(chunks.Blob(0));
        // A single bad chunk fails the whole read; no partial list is returned.
        if (!unpacked)
            throw DatabaseError(11 /* SQLITE_CORRUPT */,
                                "session " + std::to_string(id) + " holds a damaged chunk");
        changes.insert(changes.end(), unpacked->begin(), unpacked->end());
    }
    return changes;
}

ContactsByPaddle Library::ContactsOf(std::int64_t id) {
    Statement chunks(*connection_, "SELECT paddle, data FROM contact_chunks WHERE session_id = ? "
                                   "ORDER BY paddle, chunk");
    chunks.Bind(1, id);
    ContactsByPaddle byPaddle;
    while (chunks.Step()) {
        const std::int64_t paddle = chunks.Integer(0);
        const std::optional<std::vector<keylog::KeyChange>> unpacked =
            UnpackKeyChanges(chunks.Blob(1));
        // A paddle other than 0 or 1 counts as damage, which keeps the index inside the two-entry
        // array.
        if (!unpacked || paddle < 0 || paddle > 1)
            throw DatabaseError(11 /* SQLITE_CORRUPT */,
                                "session " + std::to_string(id) + " holds a damaged chunk");
        auto& changes = byPaddle[static_cast<std::size_t>(paddle)];
        changes.insert(changes.end(), unpacked->begin(), unpacked->end());
    }
    return byPaddle;
}

bool Library::Delete(std::int64_t id) {
    Statement remove(*connection_, "DELETE FROM sessions WHERE id = ?");
    remove.Bind(1, id).Run();
    // This is false when no session has that id.
    return connection_->Changes() > 0;
}

std::int64_t Library::Import(const std::string& logText, const std::string& title,
                             std::int64_t startedUtcMs, std::int32_t utcOffsetS,
                             const Summarizer& summarize) {
    // The log is parsed before the transaction starts, so a bad log reaches no statement.
    const std::vector<keylog::KeyChange> changes = keylog::KeyChangesOf(keylog::TextLog(logText));
    Transaction importing(*connection_);
    Statement insert(*connection_,
                     "INSERT INTO sessions(kind, state, started_utc_ms, utc_offset_s, title) "
                     "VALUES('imported', 'open', ?, ?, ?)");
    insert.Bind(1, startedUtcMs).Bind(2, std::int64_t{utcOffsetS}).Bind(3, title).Run();
    const std::int64_t id = connection_->LastInsertId();
    Statement chunk(*connection_,
                    "INSERT INTO key_chunks(session_id, chunk, data) VALUES(?, 0, ?)");
    // The whole log is packed into a single chunk numbered 0.
    chunk.Bind(1, id).BindBlob(2, PackKeyChanges(changes)).Run();
    // The length is the last change's time. For example, a last change at 5400 ms gives an end of
    // startedUtcMs + 5400.
    const std::int64_t lengthMs = changes.empty() ? 0 : changes.back().timeMs;
    CloseSession(*connection_, id, SessionState::Closed, startedUtcMs + lengthMs, changes,
                 summarize(SessionToClose{changes, std::nullopt, "", {}}));
    // The session row, its chunk and its closing are committed together here.
    importing.Commit();
    return id;
}

std::vector<std::string> Library::WeakestCharacters(int lastSessions) {
    // A character seen fewer times than this says little about the hand.
    constexpr int kFewestSeen = 3;
    constexpr int kShown = 5;
    // This takes the lastSessions newest sessions that are not open and pools each character's
    // results, leaving out '*'. "wrong" is the share missed, and a NULL right counts as no misses.
    // "error" is the count-weighted mean error. For example, K seen 4 times with 3 right and 6
    // times with 6 right gives wrong 1/10.
    Statement weakest(*connection_,
                      "SELECT c.character, sum(c.count) AS seen, "
                      "sum(coalesce(c.count - c.right, 0)) * 1.0 / sum(c.count) AS wrong, "
                      "sum(c.count * c.mean_error_units) / sum(c.count) AS error "
                      "FROM character_results c JOIN (SELECT id FROM sessions "
                      "WHERE state != 'open' ORDER BY started_utc_ms DESC, id DESC LIMIT ?) s "
                      "ON s.id = c.session_id WHERE c.character != '*' "
                      "GROUP BY c.character HAVING seen >= ? "
                      "ORDER BY wrong DESC, error DESC, c.character LIMIT ?");
    // In SQLite a negative LIMIT means no limit, so a negative lastSessions takes every session.
    weakest.Bind(1, std::int64_t{lastSessions})
        .Bind(2, std::int64_t{kFewestSeen})
        .Bind(3, std::int64_t{kShown});
    std::vector<std::string> characters;
    while (weakest.Step())
        characters.push_back(weakest.Text(0));
    return characters;
}

std::vector<std::int64_t> Library::CloseInterrupted(const Summarizer& summarize) {
    struct Left {
        std::int64_t id;
        std::int64_t startedUtcMs;
        std::string drill;
        std::string keyer;
    };
    std::vector<Left> left;
    {
        // This select is stepped to its end and destroyed within this block, before any session is
        // closed.
        Statement open(*connection_,
                       "SELECT id, writer_pid, writer_start, started_utc_ms, drill, keyer "
                       "FROM sessions WHERE state = 'open'");
        while (open.Step()) {
            const ProcessIdentity writer{open.Integer(1), open.Integer(2)};
            // The writer is known by its pid together with its start, and only sessions whose
            // writer is no longer running are closed.
            if (!StillRunning(writer))
                left.push_back({open.Integer(0), open.Integer(3), open.Text(4), open.Text(5)});
        }
    }
    std::vector<std::int64_t> closed;
    for (const Left& session : left) {
        // Changes and contacts are read, and the figures summarized, before the transaction
        // begins.
        const std::vector<keylog::KeyChange> changes = KeyChangesOf(session.id);
        const SessionFigures figures = summarize(SessionToClose{
            changes, DrillFromJson(session.drill), session.keyer, ContactsOf(session.id)});
        Transaction closing(*connection_);
        const std::int64_t lastMs =
            changes.empty() ? 0 : std::max<std::int64_t>(0, changes.back().timeMs);
        CloseSession(*connection_, session.id, SessionState::Interrupted,
                     session.startedUtcMs + lastMs, changes, figures);
        closing.Commit();
        // The ids are returned in the order the select found them.
        closed.push_back(session.id);
    }
    return closed;
}

} // namespace sessions
