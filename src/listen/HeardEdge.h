// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "tone/Rates.h"

namespace listening {

// A key edge heard: its time in samples at the mix rate, where the
// listener works (a fraction where it fell between two), and the key's
// state after it. Within the listener the time counts from the first
// sample its detector took; the edges it hands out count from the start of
// the sound. A log line's whole milliseconds are too coarse for an edge
// timed between samples, so edges keep their fraction until a log is made
// of them.
struct HeardEdge {
    double sample = 0;
    bool down = false;

    double Seconds() const { return sample / tone::kMixRate; }
};

} // namespace listening
