// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <nlohmann/json.hpp>
#include <string>

namespace cli {

// "Label:" padded so that the values of a report stand in one column,
// then the text and a line break.
std::string LabelledLine(const std::string& label, const std::string& text);

// The analysis as a person reads it: figures beside their ideals.
std::string ReadableReport(const fist::Analysis& analysis);

// The analysis as one JSON object (lengths in ms unless the key says otherwise).
nlohmann::json JsonReport(const fist::Analysis& analysis);

} // namespace cli
