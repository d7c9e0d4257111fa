// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/KeyChange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sessions {

// Key changes packed for the library: each change one variable-length
// number, the step from the time before it (zigzag, so a restart's step
// back costs no more than a step on) shifted up by one with the state in
// the low bit. A chunk starts from time 0, so each decodes on its own. Hand
// keying steps a few hundred ms: two bytes a change, a quarter of the
// change's line as text ("12345<TAB>1\n").
std::string PackKeyChanges(const std::vector<keylog::KeyChange>& changes);

// The changes a chunk holds; nullopt when it is not one (cut short, a
// number too long, a time beyond what a log holds).
std::optional<std::vector<keylog::KeyChange>> UnpackKeyChanges(std::string_view chunk);

// Times a log can hold: what the recording's clock gives, as int32.
inline constexpr std::int64_t kLatestTimeMs = 2'147'483'647;
inline constexpr std::int64_t kEarliestTimeMs = -2'147'483'648LL;

} // namespace sessions
