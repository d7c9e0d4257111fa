// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <vector>

namespace analysisview {

// Every mark's length in the sender's local dit units.
std::vector<double> MarkUnits(const fist::Analysis& analysis);
// Every space's length in local dit units: the element spaces inside the
// characters and the gaps between characters and words (not across a
// restart of the time base).
std::vector<double> SpaceUnits(const fist::Analysis& analysis);

} // namespace analysisview
