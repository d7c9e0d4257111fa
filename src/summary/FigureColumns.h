// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Export.h"

#include <vector>

namespace summary {

// The figures a session keeps, as a spreadsheet's columns: the fist's in
// the order they are shown, each spread beside its figure, then how a
// keyer's paddles were worked.
std::vector<sessions::FigureColumn> FigureColumns();

} // namespace summary
