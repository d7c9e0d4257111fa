// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Sqlite.h"

namespace sessions {

// The library's layout, versioned by PRAGMA user_version: each version has
// a step from the one before, run in one transaction, so a file of any
// earlier version (0: a new, empty file) is brought up to date on opening.
inline constexpr int kSchemaVersion = 3;

// Brings the database to kSchemaVersion; throws DatabaseError, or
// std::runtime_error for a file written by a newer program (kept as it is).
void Migrate(Connection& connection);

// Throws std::runtime_error unless the database is at kSchemaVersion, for
// a reader, who never migrates; DatabaseError when it cannot be read.
void RequireCurrentLayout(Connection& connection);

// The step that makes version `to` from the one before (for tests that
// build a file of an earlier version).
void MigrateTo(Connection& connection, int to);

int SchemaVersion(Connection& connection);

} // namespace sessions
