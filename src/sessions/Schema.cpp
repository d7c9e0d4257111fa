// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Schema.h"

#include <stdexcept>
#include <string>

namespace sessions {

namespace {

// Version 1: a session and its key changes, packed a second at a time.
const char* const kVersion1 = R"sql(
CREATE TABLE sessions(
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,              -- recording, practice, imported
    state TEXT NOT NULL,             -- open, closed, interrupted
    started_utc_ms INTEGER NOT NULL,
    utc_offset_s INTEGER NOT NULL,   -- local time minus UTC when it started
    ended_utc_ms INTEGER,
    source TEXT NOT NULL DEFAULT '', -- the key source
    port TEXT NOT NULL DEFAULT '',
    title TEXT NOT NULL DEFAULT '',  -- an imported file's name
    writer_pid INTEGER,              -- the process writing it while open
    writer_start INTEGER,            -- and when that process started
    changes INTEGER NOT NULL DEFAULT 0,
    figures TEXT,                    -- JSON: the analysis' figures
    drill TEXT,                      -- JSON: a practice attempt's drill
    score TEXT                       -- JSON: its score
);
CREATE INDEX sessions_by_start ON sessions(started_utc_ms);
CREATE TABLE key_chunks(
    session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    chunk INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(session_id, chunk)
) WITHOUT ROWID;
)sql";

// Version 2: what the list and the trends show, kept with each session so
// that neither reads JSON or key changes: the speed, the attempt's accuracy,
// the keying's length, and each character's results.
const char* const kVersion2 = R"sql(
ALTER TABLE sessions ADD COLUMN wpm REAL;
ALTER TABLE sessions ADD COLUMN accuracy_pct REAL;
ALTER TABLE sessions ADD COLUMN length_ms INTEGER NOT NULL DEFAULT 0;
UPDATE sessions SET
    wpm = json_extract(figures, '$.wpm'),
    accuracy_pct = json_extract(score, '$.accuracy_pct')
    WHERE json_valid(figures) AND (score IS NULL OR json_valid(score));
CREATE TABLE character_results(
    session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    character TEXT NOT NULL,
    count INTEGER NOT NULL,
    right INTEGER,                   -- practice only: how many keyed right
    mean_error_units REAL NOT NULL,
    PRIMARY KEY(session_id, character)
) WITHOUT ROWID;
)sql";

// Version 3: a keyer's sessions: the keyer as it was set when the session
// began, and the paddle contacts as the keyer took them, each paddle's
// packed a second at a time as the key changes are.
const char* const kVersion3 = R"sql(
ALTER TABLE sessions ADD COLUMN keyer TEXT; -- JSON: mode, wpm, weight_pct, dah_dit_ratio
CREATE TABLE contact_chunks(
    session_id INTEGER NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
    paddle INTEGER NOT NULL,               -- 0 dit, 1 dah
    chunk INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(session_id, paddle, chunk)
) WITHOUT ROWID;
)sql";

const char* const kSteps[] = {kVersion1, kVersion2, kVersion3};

} // namespace

int SchemaVersion(Connection& connection) {
    Statement version(connection, "PRAGMA user_version");
    version.Step();
    return static_cast<int>(version.Integer(0));
}

void MigrateTo(Connection& connection, int to) {
    // The version is read again under the write lock: another copy of the
    // program opening the same file may have taken the step meanwhile.
    Transaction step(connection);
    if (SchemaVersion(connection) >= to)
        return;
    connection.Execute(kSteps[to - 1]);
    connection.Execute("PRAGMA user_version = " + std::to_string(to));
    step.Commit();
}

namespace {

std::runtime_error NewerLayout(int version) {
    return std::runtime_error("the library was written by a newer version of the program "
                              "(layout " +
                              std::to_string(version) + ", this one knows up to " +
                              std::to_string(kSchemaVersion) + ")");
}

} // namespace

void Migrate(Connection& connection) {
    const int version = SchemaVersion(connection);
    if (version > kSchemaVersion)
        throw NewerLayout(version);
    for (int to = version + 1; to <= kSchemaVersion; ++to)
        MigrateTo(connection, to);
}

void RequireCurrentLayout(Connection& connection) {
    const int version = SchemaVersion(connection);
    if (version > kSchemaVersion)
        throw NewerLayout(version);
    if (version == 0)
        throw std::runtime_error("it holds no session library");
    if (version < kSchemaVersion)
        throw std::runtime_error("the library has an older layout (" + std::to_string(version) +
                                 "), which the program brings up to date when it starts");
}

} // namespace sessions
