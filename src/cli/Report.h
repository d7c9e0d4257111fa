// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <nlohmann/json.hpp>
#include <string>

namespace cli {

// The analysis as a person reads it: figures beside their ideals.
std::string ReadableReport(const fist::Analysis& analysis);

// The analysis as one JSON object (lengths in ms unless the key says otherwise).
nlohmann::json JsonReport(const fist::Analysis& analysis);

} // namespace cli
