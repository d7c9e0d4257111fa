// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/DecoderModel.h"
#include "fist/MarkTracking.h"

#include <vector>

namespace fist {

// Learns the classes the word decoder weighs a keying against, from this
// sender alone: dits and dahs around the tracked unit, and element spaces,
// character gaps and word gaps against the local dit, with how often each
// kind of space occurs. spaces gets the space after each mark against the
// local dit (left at 0 where the keying breaks).
Model LearnModel(const TrackedMarks& tracked, std::vector<Space>& spaces);

} // namespace fist
