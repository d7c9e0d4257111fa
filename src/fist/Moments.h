// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <algorithm>
#include <cmath>

namespace fist {

// Count, mean and standard deviation of values added one by one.
struct Moments {
    double sum = 0, squares = 0;
    int count = 0;
    void Add(double x) {
        sum += x;
        squares += x * x;
        ++count;
    }
    double Mean() const { return count ? sum / count : 0; }
    double Sd() const {
        if (count < 2)
            return 0;
        const double mean = Mean();
        return std::sqrt(std::max(0.0, (squares - count * mean * mean) / (count - 1)));
    }
};

} // namespace fist
