// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <string>
#include <vector>

namespace fist {

// One figure of a fist, as every view of it shows it: the readable report,
// the JSON and the analysis window's summary all come from one table, so
// they name, round and judge each figure alike.
struct Figure {
    std::string label; // "Dah:dit ratio"
    std::string key;   // its JSON key, "dah_dit_ratio"
    double value = 0;
    int decimals = 1;
    std::string unit; // after the value: "WPM", "ms", "units", "%"; empty for a count or ratio
    // Its standard deviation, for the lengths and spaces; an empty key: none.
    std::string spreadKey;
    double spread = 0;
    // The ideal as a person reads it ("3", "50 %"); empty where there is none.
    std::string ideal;
    // How far the value lies from the ideal, relative (0.1 = 10 %); below 0
    // where it is not judged.
    double deviation = -1;
    bool signedValue = false; // shown with its sign: "+2.0 %"
    // What the spread is ("SD", "worst"), and whether its unit is written
    // after it ("SD 4.1 ms").
    std::string spreadName = "SD";
    bool spreadInUnit = false;
    // Said after the value, in brackets, where words help to read it
    // ("10 of 13 characters right").
    std::string note{};

    // "3.40", "55.0 %", "0.90 units, SD 0.00", "60.0 ms, SD 4.1 ms"
    std::string ValueText() const;
    // The value and its note: "76.9 % (10 of 13 characters right)"
    std::string ValueWithNote() const;
};

// The figures of an analysis, in the order they are shown.
std::vector<Figure> FigureTable(const Analysis& analysis);

} // namespace fist
