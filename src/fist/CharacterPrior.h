// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string_view>

namespace fist {

// How often a character turns up in what operators send, as a log
// probability: letters as in plain English, figures and the common signs
// less often, the rest rarely. The decoder weighs it against the timing,
// so where the timing leaves two readings the likelier character wins.
double CharacterLogPrior(std::string_view text);

} // namespace fist
