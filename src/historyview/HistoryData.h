// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Library.h"
#include "sessions/Session.h"
#include "sessions/Trends.h"

#include <string>
#include <vector>

namespace historyview {

// What the history window shows of the sessions a filter picks.
struct HistoryData {
    std::vector<sessions::SessionSummary> sessions; // newest first
    std::vector<sessions::TrendPoint> trends;       // oldest first
    std::vector<sessions::CharacterWeek> weeks;
    std::string error; // why the library could not be read; "" when it was
};

// Reads it through a connection of its own, for the thread it runs on.
HistoryData LoadHistory(const std::string& libraryPath, const sessions::ListFilter& filter);

} // namespace historyview
