// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace cli {

// What the listen subcommand is asked for.
struct ListenRequest {
    std::string input;  // a sound file, "-" for standard input
    std::string output; // a keying log; empty for standard output
    std::optional<double> toneHz;
};

// Adds the listen subcommand to app; parsing fills request.
// Gives the subcommand its options, filling in the request.
void AddListenOptions(CLI::App& command, ListenRequest& request);

// Listens as asked and returns the exit status: 0 with the keying log
// written, 1 when no keyed tone is heard (the reason on standard error), 2
// a usage error or a file that cannot be read or written.
int RunListen(const ListenRequest& request);

} // namespace cli
