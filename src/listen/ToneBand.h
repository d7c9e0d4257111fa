// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

namespace listening {

// The band a tone is looked for in, unless one is given. The listener works
// at the mix rate (tone::kMixRate), whatever the sound's: the highest tone
// and its neighbours lie well inside, and an edge is timed to a fraction of
// its 0.125 ms samples by interpolation.
inline constexpr double kLowestToneHz = 300;
inline constexpr double kHighestToneHz = 1500;

} // namespace listening
