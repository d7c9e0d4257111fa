// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <string>

namespace sessions {

// When a session started, in the time zone it was keyed in: "2026-12-13 14:05".
std::string LocalTimeText(std::int64_t utcMs, std::int32_t offsetS);
// The same to the second with its offset: "2026-12-13T14:05:09+01:00".
std::string LocalTimeWithOffset(std::int64_t utcMs, std::int32_t offsetS);

} // namespace sessions
