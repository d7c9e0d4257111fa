// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/SessionClosing.h"

#include <algorithm>
#include <cstdint>

namespace sessions {

namespace {

// From the first key change to the last, over every time base.
std::int64_t KeyedLengthMs(std::span<const keylog::KeyChange> changes) {
    // Sums only forward steps, so a change whose time falls back (a new time base) adds nothing:
    // times 0, 500, 200, 900 give 500 + 0 + 700 = 1200.
    std::int64_t length = 0;
    for (std::size_t i = 1; i < changes.size(); ++i)
        length += std::max<std::int64_t>(0, changes[i].timeMs - changes[i - 1].timeMs);
    return length;
}

void StoreCharacterResults(Connection& connection, std::int64_t id,
                           const std::vector<CharacterResult>& results) {
    // Earlier rows are removed first, so storing a session's results again replaces them instead
    // of colliding with the (session_id, character) key.
    Statement clear(connection, "DELETE FROM character_results WHERE session_id = ?");
    clear.Bind(1, id).Run();
    Statement insert(connection, "INSERT INTO character_results(session_id, character, count, "
                                 "right, mean_error_units) VALUES(?, ?, ?, ?, ?)");
    // One statement serves every row; each column is bound again before each run.
    for (const CharacterResult& result : results) {
        insert.Bind(1, id).Bind(2, result.character).Bind(3, std::int64_t{result.count});
        // A result without a right count, as outside practice, stores NULL.
        if (result.right)
            insert.Bind(4, std::int64_t{*result.right});
        else
            insert.BindNull(4);
        insert.Bind(5, result.meanErrorUnits).Run();
    }
}

} // namespace

void CloseSession(Connection& connection, std::int64_t id, SessionState state,
                  std::int64_t endedUtcMs, std::span<const keylog::KeyChange> changes,
                  const SessionFigures& figures) {
    // The writer columns are cleared, so the row no longer names a process as writing it.
    Statement close(connection, "UPDATE sessions SET state = ?, ended_utc_ms = ?, changes = ?, "
                                "figures = ?, score = ?, wpm = ?, accuracy_pct = ?, "
                                "length_ms = ?, writer_pid = NULL, writer_start = NULL "
                                "WHERE id = ?");
    close.Bind(1, NameOf(state))
        .Bind(2, endedUtcMs)
        .Bind(3, static_cast<std::int64_t>(changes.size()))
        .Bind(4, figures.figuresJson);
    // An empty score is stored as NULL rather than as an empty text.
    if (figures.scoreJson.empty())
        close.BindNull(5);
    else
        close.Bind(5, figures.scoreJson);
    close.Bind(6, figures.wpm)
        .Bind(7, figures.accuracyPct)
        .Bind(8, KeyedLengthMs(changes))
        .Bind(9, id)
        .Run();
    // Runs on the caller's connection, inside the same transaction as the update above.
    StoreCharacterResults(connection, id, figures.characters);
}

} // namespace sessions
