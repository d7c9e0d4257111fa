// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/PaddleWork.h"
#include "sessions/KeyChangeCodec.h"
#include "sessions/Session.h"
#include "sessions/Sqlite.h"

#include <optional>
#include <string>
#include <vector>

namespace sessions {

// The keying log of the changes, a line each, as the recording wrote them.
std::string LogText(const std::vector<KeyChange>& changes);

// What a keyer session keeps beside its key changes.
struct KeyerTaken {
    keyer::KeyerSettings settings; // as set when the session began
    std::vector<keyer::ContactChange> contacts;
};

// Closes a session (as closed or interrupted) with what its key changes
// show: the analysis' figures, its speed and length, and each character's
// results; for a practice attempt, the score against the drill's text too;
// for a keyer's, how the paddles were worked (under "paddles" in the
// figures). Within the caller's transaction.
void CloseSession(Connection& connection, std::int64_t id, SessionState state,
                  std::int64_t endedUtcMs, const std::vector<KeyChange>& changes,
                  const std::optional<DrillTaken>& drill,
                  const std::optional<KeyerTaken>& keyed = std::nullopt);

} // namespace sessions
