// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Library.h"
#include "sessions/Session.h"
#include "sessions/Sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sessions {

// One session's figures as the trends draw them; a figure the session's
// analysis did not give (nothing keyed, no spaces of a kind) is missing.
struct TrendPoint {
    std::int64_t id = 0;
    std::int64_t startedUtcMs = 0;
    std::int32_t utcOffsetS = 0;
    SessionKind kind = SessionKind::Recording;
    std::optional<double> wpm;
    std::optional<double> farnsworthWpm;
    std::optional<double> dahDitRatio;
    std::optional<double> weightPct;
    std::optional<double> elementSpaceUnits;
    std::optional<double> charSpaceUnits;
    std::optional<double> wordSpaceUnits;
    std::optional<double> accuracyPct; // practice only
};

// The sessions' figures, oldest first.
std::vector<TrendPoint> Trends(Connection& connection, const ListFilter& filter = {});

// How one character went in one week, over the sessions of that week.
struct CharacterWeek {
    // The Monday starting the week in the keyer's local time, as days since
    // 1970-01-01.
    std::int64_t weekStartDay = 0;
    std::string character;
    std::int64_t count = 0;
    double meanErrorUnits = 0; // weighted by each session's count
    // The share (0 to 1) keyed right, over the practice attempts; missing
    // where the week holds no practice of it.
    std::optional<double> rightShare;
};

// Week by week, oldest first; within a week by character.
std::vector<CharacterWeek> CharacterWeeks(Connection& connection, const ListFilter& filter = {});

} // namespace sessions
