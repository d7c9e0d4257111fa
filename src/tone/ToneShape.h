// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <vector>

namespace tone {

// The samples every tone is made of, as 8-bit values at the mix rate: a
// rising attack, one sustain cycle repeated as long as the tone lasts, and a
// falling release. The mixer plays them exactly; whoever builds the mixer
// decides what they are.
struct ToneShape {
    std::vector<std::uint8_t> attack;
    std::vector<std::uint8_t> cycle;
    std::vector<std::uint8_t> release;
};

} // namespace tone
