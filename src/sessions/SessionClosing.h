// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/KeyChangeCodec.h"
#include "sessions/Session.h"
#include "sessions/Sqlite.h"

#include <optional>
#include <string>
#include <vector>

namespace sessions {

// The keying log of the changes, a line each, as the recording wrote them.
std::string LogText(const std::vector<KeyChange>& changes);

// Closes a session (as closed or interrupted) with what its key changes
// show: the analysis' figures, its speed and length, and each character's
// results; for a practice attempt, the score against the drill's text too.
// Within the caller's transaction.
void CloseSession(Connection& connection, std::int64_t id, SessionState state,
                  std::int64_t endedUtcMs, const std::vector<KeyChange>& changes,
                  const std::optional<DrillTaken>& drill);

} // namespace sessions
