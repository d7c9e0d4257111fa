// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

namespace cli {

// Whether the arguments ask for a command-line tool rather than the window:
// a subcommand, --help or --version.
bool WantsCommandLine(int argc, char** argv);

// Runs the command-line tool the arguments name and returns the exit status:
// 0 done, 1 nothing in the input to work on, 2 a usage error, a file that
// could not be read or written, output that did not reach standard output,
// or memory running out. Creates no Qt object.
int Run(int argc, char** argv);

} // namespace cli
