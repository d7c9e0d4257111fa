// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/KeyerSettings.h"

#include <optional>
#include <string>

namespace summary {

// A keyer's settings as the library keeps them: a JSON object {mode, wpm,
// weight_pct, dah_dit_ratio}; and back, nullopt where it cannot be read.
std::string KeyerJson(const keyer::KeyerSettings& settings);
std::optional<keyer::KeyerSettings> KeyerFromJson(const std::string& json);

} // namespace summary
