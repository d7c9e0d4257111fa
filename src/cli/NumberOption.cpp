// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/NumberOption.h"

#include <cmath>
#include <sstream>
#include <string>

namespace cli {

std::optional<double> FiniteNumberOf(const std::string& text) {
    double value = 0;
    // isfinite refuses the nan and infinities that the cast on its own may accept.
    if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The range text is built once with the stream's default formatting, so FiniteRange(5, 60) gives
// "5 to 60" for both the refusal and the "NUMBER in [5 to 60]" description.
CLI::Validator FiniteRange(double lowest, double highest) {
    std::ostringstream ends;
    ends << lowest << " to " << highest;
    const std::string range = ends.str();
    return CLI::Validator(
        [lowest, highest, range](std::string& input) {
            const std::optional<double> value = FiniteNumberOf(input);
            if (!value || *value < lowest || *value > highest)
                return input + " is not a number from " + range;
            return std::string();
        },
        "NUMBER in [" + range + "]");
}

} // namespace cli
