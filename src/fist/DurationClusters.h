// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cmath>
#include <vector>

namespace fist {

// A class of durations: its centre on a log scale, and its spread relative
// to the centre. A hand's error grows with what it keys (a dah wanders three
// times as far as a dit), so a class is a normal whose width is a share of
// its length.
struct DurationClass {
    DurationClass() = default;
    DurationClass(double centre, double spread) : centre(centre) { SetSpread(spread); }

    double centre = 0;

    double Spread() const { return spread_; }
    void SetSpread(double spread) {
        spread_ = spread;
        inverse_ = 1 / spread;
        logSpread_ = std::log(spread);
    }

    // Log-likelihood of a log-duration under this class: of the duration
    // e^x under a normal of mean e^centre and deviation spread * e^centre
    // (the constant and the Jacobian, the same for every class, left out).
    double LogLikelihood(double x) const {
        const double z = (std::exp(x - centre) - 1) * inverse_;
        return -0.5 * z * z - logSpread_ - centre;
    }

private:
    double spread_ = 0.15;
    double inverse_ = 1 / 0.15;
    double logSpread_ = std::log(0.15);
};

// Lloyd's k-means on one dimension from the given centres; a class that
// loses all its members keeps its centre. Spreads (relative) come from the
// members, never below floor.
// Returns the sum of squared distances of the values to their centres.
double ClusterDurations(const std::vector<double>& values, std::vector<DurationClass>& classes,
                        double floor = 0.05, int iterations = 30);

} // namespace fist
