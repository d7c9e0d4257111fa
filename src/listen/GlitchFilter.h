// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "listen/EdgeSlicer.h"

#include <deque>
#include <vector>

namespace listening {

// Takes out what no hand keys: a mark or a gap far shorter than the
// sender's dits, which noise, a click or a fade's ripple makes. The
// shortest kept is a fraction of the dit length heard so far, so a fast
// sender's dits are kept and a slow one's crackle is not. Edges are given
// out once no later edge can take them out.
class GlitchFilter {
public:
    GlitchFilter();

    // Edges come in the order of their times, down and up by turns.
    void Add(const HeardEdge& edge);
    // Gives out what can no longer change, no edge coming any more before
    // the sample settledBefore.
    void Flush(double settledBefore, std::vector<HeardEdge>& out);
    // The input has ended: everything held is given out.
    void Finish(std::vector<HeardEdge>& out);

    // The shortest mark or gap kept, in samples.
    double ShortestSamples() const { return shortest_; }

private:
    void Learn(double markSamples);

    std::deque<HeardEdge> held_;
    std::vector<double> marks_; // the latest marks' lengths, oldest first
    double shortest_;           // from them, once enough are heard
};

} // namespace listening
