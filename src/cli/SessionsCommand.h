// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

// What the sessions subcommand and its own subcommands are asked for.
struct SessionsRequest {
    std::string library; // the library's file; empty: the program's own
    // Listing.
    bool json = false, csv = false;
    std::string since; // YYYY-MM-DD, local time
    std::string kind;
    // sessions show ID [--log]
    bool show = false;
    std::int64_t id = 0;
    bool log = false;
    // sessions import FILE...
    bool import = false;
    std::vector<std::string> files;
};

// Gives the subcommand its options, filling in the request.
void AddSessionsOptions(CLI::App& command, SessionsRequest& request);

// Lists the sessions, shows one, or imports logs as sessions, and returns
// the exit status: 0 done, 1 no such session, 2 a usage error, a file
// that cannot be read, or a library that cannot be opened.
int RunSessions(const SessionsRequest& request);

} // namespace cli
