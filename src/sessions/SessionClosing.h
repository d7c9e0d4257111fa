// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/ContactChanges.h"
#include "sessions/KeyChangeCodec.h"
#include "sessions/Session.h"
#include "sessions/Sqlite.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sessions {

// How one character fared in a session.
struct CharacterResult {
    std::string character;
    int count = 0;
    std::optional<int> right; // practice only: how many keyed right
    double meanErrorUnits = 0;
};

// What a closed session keeps beside its key changes. The library stores
// it as it is handed in: what the keying shows is worked out above it.
struct SessionFigures {
    std::string figuresJson;           // a JSON object
    std::string scoreJson;             // a practice attempt's, "" for others
    std::optional<double> wpm;         // none when nothing was keyed
    std::optional<double> accuracyPct; // a practice attempt's
    std::vector<CharacterResult> characters;
};

// What a session's figures are made from when it closes.
struct SessionToClose {
    std::span<const keylog::KeyChange> changes;
    std::optional<DrillTaken> drill; // a practice attempt's
    std::string keyerJson;           // as kept when the session began; "" without a keyer
    ContactsByPaddle contacts;       // a keyer's
};

// Makes a session's figures; called on the thread that closes it.
using Summarizer = std::function<SessionFigures(const SessionToClose&)>;

// Closes a session (as closed or interrupted) with its figures and what
// its key changes count. Within the caller's transaction.
void CloseSession(Connection& connection, std::int64_t id, SessionState state,
                  std::int64_t endedUtcMs, std::span<const keylog::KeyChange> changes,
                  const SessionFigures& figures);

} // namespace sessions
