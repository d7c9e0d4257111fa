// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/AnalyzeCommands.h"

#include "cli/InputFile.h"
#include "cli/Output.h"
#include "cli/Report.h"
#include "fist/Analysis.h"
#include "log/TextLog.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <utility>

namespace cli {

namespace {

// Reads and analyses a log file; status 0 with the analysis, or the status to exit with.
int AnalyseFile(const std::string& path, fist::Analysis& analysis) {
    // ReadToolInput has already written its "cannot read" line when it returns nothing, so only
    // the status is passed up and nothing more is printed here.
    std::optional<std::string> text = ReadToolInput(path);
    if (!text)
        return kUnreadableInput;
    // The analysis is an out-parameter assigned whole at this point; callers read it only when the
    // returned status is 0.
    analysis = fist::Analyze(keylog::TextLog(std::move(*text)));
    // A log that reads but yields no key-down interval is status 1, nothing to work on, rather
    // than 2, which is kept for unreadable input.
    if (analysis.Empty())
        return Fail(1, path + " holds no key-down interval");
    return 0;
}

} // namespace

void AddDecodeOptions(CLI::App& decode, AnalyzeRequest& request) {
    decode.add_option("FILE", request.input, "Keying log, - for standard input")->required();
}

int RunDecode(const AnalyzeRequest& request) {
    fist::Analysis analysis;
    // A nonzero status already had its message written by AnalyseFile, so the command prints
    // nothing on standard output before returning it.
    if (const int status = AnalyseFile(request.input, analysis))
        return status;
    std::cout << analysis.text << '\n';
    return FinishOutput(0);
}

void AddAnalyzeOptions(CLI::App& analyze, AnalyzeRequest& request) {
    analyze.add_option("FILE", request.input, "Keying log, - for standard input")->required();
    analyze.add_flag("--json", request.json, "One JSON object instead of the report");
}

int RunAnalyze(const AnalyzeRequest& request) {
    fist::Analysis analysis;
    if (const int status = AnalyseFile(request.input, analysis))
        return status;
    // With --json the report is dumped as JSON indented by two spaces plus a newline; otherwise
    // the readable report is streamed as it is, with no newline added here.
    if (request.json)
        std::cout << JsonReport(analysis).dump(2) << '\n';
    else
        std::cout << ReadableReport(analysis);
    return FinishOutput(0);
}

} // namespace cli
