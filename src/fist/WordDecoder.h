// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"
#include "fist/DecoderModel.h"

#include <cstddef>
#include <vector>

namespace fist {

// Reads one word (marks first..last and the spaces between them) as its
// most likely characters: every split into valid characters is weighed by
// how well its marks fit dits and dahs, its inner spaces element spaces and
// its gaps character gaps, and by how often each character is sent; an
// element sequence that no character has is kept as "*" with its pattern.
// A word the operator is likely to send (see Lexicon) is favoured as a whole.
// Appends the characters to out, if given; returns the reading's score (a
// log-likelihood), to weigh one word against two.
double DecodeWord(const std::vector<Mark>& marks, const std::vector<Space>& spaces,
                  const Model& model, std::size_t first, std::size_t last,
                  std::vector<DecodedCharacter>* out);

} // namespace fist
