// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/NumberOption.h"

#include <cmath>
#include <sstream>
#include <string>

namespace cli {

CLI::Validator FiniteRange(double lowest, double highest) {
    std::ostringstream ends;
    ends << lowest << " to " << highest;
    const std::string range = ends.str();
    return CLI::Validator(
        [lowest, highest, range](std::string& input) {
            double value = 0;
            if (!CLI::detail::lexical_cast(input, value) || !std::isfinite(value) ||
                value < lowest || value > highest)
                return input + " is not a number from " + range;
            return std::string();
        },
        "NUMBER in [" + range + "]");
}

} // namespace cli
