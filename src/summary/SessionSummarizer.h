// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/PaddleWork.h"
#include "sessions/ContactChanges.h"
#include "sessions/SessionClosing.h"

#include <vector>

namespace summary {

// What a session's key changes show, as the library keeps it when the
// session closes: the analysis' figures, its speed and each character's
// results; for a practice attempt, the score against the drill's text too;
// for a keyer's, how the paddles were worked (under "paddles" in the
// figures). The library's journal is handed this to close its sessions.
sessions::SessionFigures Summarize(const sessions::SessionToClose& session);

// A keyer session's paddle contacts as the library keeps them, both
// paddles' again in time order (the dit first at one time).
std::vector<keyer::ContactChange> MergeByTime(const sessions::ContactsByPaddle& byPaddle);

} // namespace summary
