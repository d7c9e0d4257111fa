// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace CLI {
class App;
}

namespace cli {

// decode FILE, and analyze FILE [--json]: a keying log read as the fist
// analysis reads it, printed as its text or as the report of the fist.
struct AnalyzeRequest {
    std::string input; // a keying log, "-" for standard input
    bool json = false;
};

void AddDecodeOptions(CLI::App& decode, AnalyzeRequest& request);
int RunDecode(const AnalyzeRequest& request);

void AddAnalyzeOptions(CLI::App& analyze, AnalyzeRequest& request);
int RunAnalyze(const AnalyzeRequest& request);

} // namespace cli
