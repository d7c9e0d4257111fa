// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"
#include "fist/DecoderModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fist {

// The fist's figures from the decoded characters: dits, dahs and spaces
// (means, spreads, in units), speed and its drift, the effective speed, and
// each character's deviation from the ideal at the local unit. marks and
// spaceLengths are the log's marks and the space after each (0 where a
// segment ends); wordFirstCharacter the index of each word's first character.
void MeasureFist(const std::vector<Mark>& marks, const std::vector<std::int64_t>& spaceLengths,
                 const std::vector<std::size_t>& wordFirstCharacter, Analysis& analysis);

} // namespace fist
