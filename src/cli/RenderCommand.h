// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "render/RenderPlan.h"

#include <string>

namespace CLI {
class App;
}

namespace cli {

// What the render subcommand is asked for.
struct RenderRequest {
    std::string input; // a keying log, "-" for standard input
    std::string output;
    int rate = render::kDefaultRate;
    double maxHours = render::kDefaultMaxHours;
};

// Adds the render subcommand to app; parsing fills request.
// Gives the subcommand its options, filling in the request.
void AddRenderOptions(CLI::App& command, RenderRequest& request);

// Renders as asked and returns the exit status: 0 written, 1 the log holds
// no key-down interval, 2 a usage error or a file that cannot be read or
// written, 128 + the signal's number when SIGINT, SIGTERM or SIGHUP stopped
// it (no file is left then). Says what went wrong in one line on standard
// error.
int RunRender(const RenderRequest& request);

} // namespace cli
