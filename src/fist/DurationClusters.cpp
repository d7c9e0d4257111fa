// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/DurationClusters.h"

#include <algorithm>
#include <cstddef>

namespace fist {

namespace {

// Ties keep the lower index, since only a strictly closer centre replaces best.
std::size_t Nearest(const std::vector<DurationClass>& classes, double x) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < classes.size(); ++k) {
        if (std::abs(x - classes[k].centre) < std::abs(x - classes[best].centre))
            best = k;
    }
    return best;
}

} // namespace

double ClusterDurations(const std::vector<double>& values, std::vector<DurationClass>& classes,
                        double floor, int iterations) {
    if (classes.empty())
        return 0;
    std::vector<double> sum(classes.size()), squares(classes.size());
    std::vector<std::size_t> count(classes.size());
    // Each round assigns every value to its nearest centre and moves each centre to the mean of
    // its members; a centre with no members stays where it is. The loop stops after the first
    // round in which no centre moved by more than 1e-9, or after iterations rounds.
    for (int round = 0; round < iterations; ++round) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::fill(squares.begin(), squares.end(), 0.0);
        std::fill(count.begin(), count.end(), 0);
        for (double x : values) {
            const std::size_t k = Nearest(classes, x);
            sum[k] += x;
            squares[k] += x * x;
            ++count[k];
        }
        bool moved = false;
        for (std::size_t k = 0; k < classes.size(); ++k) {
            if (count[k] == 0)
                continue;
            const double centre = sum[k] / static_cast<double>(count[k]);
            moved = moved || std::abs(centre - classes[k].centre) > 1e-9;
            classes[k].centre = centre;
        }
        if (!moved && round > 0)
            break;
    }
    // Spreads relative to each centre, from the members.
    std::fill(squares.begin(), squares.end(), 0.0);
    std::fill(count.begin(), count.end(), 0);
    for (double x : values) {
        const std::size_t k = Nearest(classes, x);
        // Spread is the root mean square of exp(x - centre) - 1, the member's ratio to the centre
        // less one: x 0.1 above the centre gives about 0.105. The floor bounds the spread from
        // below, and a class with no members gets no new spread.
        const double relative = std::exp(x - classes[k].centre) - 1;
        squares[k] += relative * relative;
        ++count[k];
    }
    for (std::size_t k = 0; k < classes.size(); ++k) {
        if (count[k] > 0)
            classes[k].SetSpread(
                std::max(floor, std::sqrt(squares[k] / static_cast<double>(count[k]))));
    }
    // The returned sum uses the final centres and plain differences of x, not the relative
    // spreads.
    double spread = 0;
    for (double x : values) {
        const double d = x - classes[Nearest(classes, x)].centre;
        spread += d * d;
    }
    return spread;
}

} // namespace fist
