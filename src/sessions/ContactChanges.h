// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/KeyChangeCodec.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sessions {

// The paddle a contact belongs to, as the library numbers them.
inline constexpr std::uint8_t kDitPaddle = 0;
inline constexpr std::uint8_t kDahPaddle = 1;

// One change of a keyer's paddle contacts as the journal takes it: which
// paddle, the time and whether the contact closed.
struct PaddleContact {
    std::uint8_t paddle = kDitPaddle;
    keylog::KeyChange change;
};

// A keyer session's paddle contacts as the library keeps them: each
// paddle's changes on their own, packed as key changes are (the time and
// whether the contact closed), since each paddle's times only go forward.
using ContactsByPaddle = std::array<std::vector<keylog::KeyChange>, 2>; // dit, dah

} // namespace sessions
