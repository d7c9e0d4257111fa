// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// What the score subcommand is asked for.
struct ScoreRequest {
    std::string input; // a keying log, "-" for standard input
    std::string text;
    std::string textFile; // instead of text; "-" for standard input
    bool textGiven = false, textFileGiven = false;
    bool json = false;
};

// Adds the score subcommand to app; parsing fills request.
// Gives the subcommand its options, filling in the request.
void AddScoreOptions(CLI::App& command, ScoreRequest& request);

// Scores the keying against the text, prints the report (or one JSON
// object) and returns the exit status: 0 scored, 1 nothing was keyed or the
// text holds nothing to key, 2 a usage error or a file that cannot be read.
int RunScore(const ScoreRequest& request);

} // namespace cli
