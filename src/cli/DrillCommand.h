// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/Drill.h"

#include <cstdint>
#include <string>

namespace CLI {
class App;
}

namespace cli {

// What the drill subcommand is asked for.
struct DrillRequest {
    std::string kind;
    int lesson = 1;
    std::string groupCharacters = "both";
    practice::DrillLength length;
    std::uint64_t seed = 0;
    std::string weak;
    std::string text;
    // Which of the options above were given.
    bool lessonGiven = false, groupCharactersGiven = false, lengthGiven = false,
         minutesGiven = false, wpmGiven = false, seedGiven = false, weakGiven = false,
         textGiven = false;
};

// Adds the drill subcommand to app; parsing fills request.
// Gives the subcommand its options, filling in the request.
void AddDrillOptions(CLI::App& command, DrillRequest& request);

// Prints the drill's text on one line and returns the exit status: 0 done,
// 2 a usage error (an unknown kind, an option the kind does not take, a
// lesson out of range, a text with characters that have no code). Without
// a seed it takes one from the clock and says it on standard error, so the
// same drill can be asked for again.
int RunDrill(const DrillRequest& request);

} // namespace cli
