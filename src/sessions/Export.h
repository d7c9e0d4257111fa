// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Library.h"
#include "sessions/Session.h"

#include <string>
#include <vector>

namespace sessions {

// A session as it leaves the library for a spreadsheet or another program:
// what the list shows and the figures kept with it.
struct ExportedSession {
    SessionSummary summary;
    std::string figuresJson; // "" where none
};

// The sessions a filter picks, newest first, with their figures.
std::vector<ExportedSession> SessionsToExport(Library& library, const ListFilter& filter = {});

// One of a session's figures as a spreadsheet's column: its heading, and
// where it is kept in the figures (a key of theirs, or of an object of
// theirs).
struct FigureColumn {
    std::string heading;
    std::string object; // "" for the figures themselves
    std::string key;
};

// One row a session with the figures as columns, for an instructor's
// spreadsheet; the same bytes whatever the process' locale.
std::string SessionsCsv(const std::vector<ExportedSession>& sessions,
                        const std::vector<FigureColumn>& columns);
// One JSON array, each session with its figures as an object.
std::string SessionsJson(const std::vector<ExportedSession>& sessions);
// One session with its figures, drill and score, as one JSON object.
std::string SessionJson(const SessionDetail& detail);

} // namespace sessions
