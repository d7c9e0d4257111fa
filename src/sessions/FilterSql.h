// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Library.h"
#include "sessions/Sqlite.h"

#include <string>
#include <string_view>

namespace sessions {

// The condition a filter puts on the sessions table (" AND ..." terms after
// a WHERE, parameters ?1 to ?3), with the table named by prefix ("s." or "").
std::string FilterCondition(const ListFilter& filter, std::string_view prefix = "");
// Binds what that condition asks for.
void BindFilter(Statement& statement, const ListFilter& filter);

} // namespace sessions
