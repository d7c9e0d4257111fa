// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/ContactChanges.h"
#include "sessions/KeyChangeCodec.h"
#include "sessions/Session.h"
#include "sessions/SessionClosing.h"
#include "sessions/Sqlite.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sessions {

inline constexpr const char* kLibraryFileName = "sessions.sqlite";

// Which sessions a list holds.
struct ListFilter {
    std::optional<SessionKind> kind = std::nullopt;
    std::optional<std::int64_t> sinceUtcMs = std::nullopt; // started at or after
    std::optional<std::int64_t> untilUtcMs = std::nullopt; // started before
};

// The session library: one SQLite file (write-ahead log, a sync per
// transaction) holding every session and its key changes. Each object is
// one connection, for one thread; several, in one process or several, may
// use the file at once.
//
// The file has one owner: the session journal (and an import from the
// command line) makes it, brings it to the current layout and sets a
// damaged one aside. Everyone else reads it as it is and reports what they
// cannot read, so that a reader never moves the file from under the
// journal that writes it.
class Library {
public:
    // The owner's open: the file made when missing and brought to the
    // current layout. A file that is not a database or is damaged is
    // renamed aside (never deleted) and a fresh one made: setAside then
    // names where it went. Throws DatabaseError or std::runtime_error when
    // no library can be had (a folder that cannot be written, a file of a
    // newer program).
    static std::unique_ptr<Library> OpenAsOwner(const std::string& path,
                                                std::string* setAside = nullptr);

    // A reader's open: the file is never made, migrated, written or set
    // aside. A file not there yet reads as an empty library. Throws
    // DatabaseError for a damaged file and std::runtime_error for a layout
    // this program does not read.
    static std::unique_ptr<Library> OpenToRead(const std::string& path);
    // As a reader's, but it may change what the file holds (Delete).
    static std::unique_ptr<Library> OpenToChange(const std::string& path);

    // The file as the file system tells one from another.
    struct FileIdentity {
        std::uintmax_t device = 0;
        std::uintmax_t inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    // None for a library not there yet.
    const std::optional<FileIdentity>& Identity() const { return identity_; }
    // Whether the file at Path() is still the one this object opened: not
    // renamed aside, replaced or removed since.
    bool StillAtPath() const;

    const std::string& Path() const { return path_; }
    Connection& Database() { return *connection_; }

    // Newest first.
    std::vector<SessionSummary> List(const ListFilter& filter = {});
    std::optional<SessionDetail> Find(std::int64_t id);
    std::vector<keylog::KeyChange> KeyChangesOf(std::int64_t id);
    // A keyer session's paddle contacts, as the keyer took them, each
    // paddle's in time order; none for any other session.
    ContactsByPaddle ContactsOf(std::int64_t id);
    // False when there is no such session.
    bool Delete(std::int64_t id);

    // A keying log added as a closed, imported session with the figures
    // summarize makes of it; its id. Lines not in the format are passed
    // over, as the analysis passes them.
    std::int64_t Import(const std::string& logText, const std::string& title,
                        std::int64_t startedUtcMs, std::int32_t utcOffsetS,
                        const Summarizer& summarize);

    // The characters this sender keys worst over their last sessions: those
    // most often keyed wrong in practice first, then those furthest from the
    // ideal timing; as many as a person takes in at a glance.
    std::vector<std::string> WeakestCharacters(int lastSessions = kWeakestOverSessions);
    static constexpr int kWeakestOverSessions = 10;

    // Closes as interrupted every session left open by a process that no
    // longer runs, with everything it held and the figures summarize makes
    // of it; their ids.
    std::vector<std::int64_t> CloseInterrupted(const Summarizer& summarize);

private:
    static std::optional<FileIdentity> IdentityOf(const std::string& path);
    // The identity of the file at path, none when nothing is there; throws
    // when what is there cannot be a library (a folder, a pipe, a device,
    // whose opening may never return) or cannot be looked at.
    static std::optional<FileIdentity> LibraryFileAt(const std::string& path);
    static std::unique_ptr<Library> OpenExisting(const std::string& path, OpenMode mode);

    Library(std::string path, std::unique_ptr<Connection> connection,
            std::optional<FileIdentity> identity);

    std::string path_;
    std::unique_ptr<Connection> connection_;
    std::optional<FileIdentity> identity_;
};

// Milliseconds since 1970 (UTC), and the local offset from UTC in seconds,
// now.
std::int64_t NowUtcMs();
std::int32_t LocalOffsetS(std::int64_t utcMs);

} // namespace sessions
