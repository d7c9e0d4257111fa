// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/PaddleWork.h"
#include "sessions/KeyChangeCodec.h"

#include <array>
#include <vector>

namespace sessions {

// A keyer session's paddle contacts as the library keeps them: each
// paddle's changes on their own, packed as key changes are (the time and
// whether the contact closed), since each paddle's times only go forward.
using ContactsByPaddle = std::array<std::vector<KeyChange>, 2>; // dit, dah

ContactsByPaddle SplitByPaddle(const std::vector<keyer::ContactChange>& contacts);
// Both paddles' changes again in time order (the dit first at one time).
std::vector<keyer::ContactChange> MergeByTime(const ContactsByPaddle& byPaddle);

} // namespace sessions
