// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// The one way the benchmarks read a spread of figures. Sorted once; the
// percentile at a share is the figure that share of the way from the least
// to the most, rounded down to a figure there is: 0.5 the median (the lower
// middle one of an even count), 1 the most. Without figures, NaN.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace bench {

class Percentiles {
public:
    explicit Percentiles(std::vector<double> values) : sorted_(std::move(values)) {
        std::sort(sorted_.begin(), sorted_.end());
    }

    std::size_t Count() const { return sorted_.size(); }
    double At(double share) const {
        if (sorted_.empty())
            return NAN;
        return sorted_[static_cast<std::size_t>(share * static_cast<double>(sorted_.size() - 1))];
    }
    double Min() const { return At(0); }
    double Max() const { return At(1); }
    // The middle figure, of an even count the upper of the two (At(0.5) is
    // the lower).
    double Middle() const { return sorted_.empty() ? NAN : sorted_[sorted_.size() / 2]; }

private:
    std::vector<double> sorted_;
};

// One percentile of values.
inline double Percentile(std::vector<double> values, double share) {
    return Percentiles(std::move(values)).At(share);
}

} // namespace bench
