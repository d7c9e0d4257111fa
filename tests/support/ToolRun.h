// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// The command-line tools as a user runs them, in the test's own process:
// arguments in, exit status, standard output and standard error out.
#include "cli/CommandLine.h"

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace testing_support {

struct ToolOutcome {
    int status;
    std::string out;
    std::string err;
};

// Runs "tappolog" with the arguments; standard output goes to output when
// given (a device that refuses writes, say) instead of being kept.
inline ToolOutcome RunTool(std::vector<std::string> arguments, std::streambuf* output = nullptr) {
    arguments.insert(arguments.begin(), "tappolog");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    std::ostringstream out, err;
    std::streambuf* oldOut = std::cout.rdbuf(output ? output : out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int status = cli::Run(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cout.clear();
    std::cerr.rdbuf(oldErr);
    return {status, out.str(), err.str()};
}

} // namespace testing_support
