// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/CommandLine.h"

#include "cli/DrillCommand.h"
#include "cli/InputFile.h"
#include "cli/ListenCommand.h"
#include "cli/NumberOption.h"
#include "cli/Output.h"
#include "cli/RenderCommand.h"
#include "cli/Report.h"
#include "cli/ScoreCommand.h"
#include "cli/SessionsCommand.h"
#include "fist/Analysis.h"
#include "fist/Synthesis.h"
#include "log/KeyingLog.h"
#include "log/TextLog.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <new>
#include <string>

namespace cli {

namespace {

constexpr const char* kVersion =
    "tappolog " TAPPOLOG_VERSION "\n"
    "Licence: GPL-3.0-or-later, the GNU General Public License version 3 or later\n"
    "<https://www.gnu.org/licenses/gpl-3.0.html>. This is free software: you may\n"
    "change and redistribute it. There is NO WARRANTY, to the extent permitted by law.";

const char* const kSubcommands[] = {"decode", "analyze", "synth", "render",
                                    "listen", "drill",   "score", "sessions"};

// Reads and analyses a log file; status 0 with the analysis, or the status to exit with.
int AnalyseFile(const std::string& path, fist::Analysis& analysis) {
    std::optional<std::string> text = ReadToolInput(path);
    if (!text)
        return kUnreadableInput;
    analysis = fist::Analyze(keylog::TextLog(std::move(*text)));
    if (analysis.Empty())
        return Fail(1, path + " holds no key-down interval");
    return 0;
}

} // namespace

bool WantsCommandLine(int argc, char** argv) {
    if (argc < 2)
        return false;
    const std::string first = argv[1];
    if (first == "--help" || first == "-h" || first == "--version")
        return true;
    // Anything else that is an option belongs to Qt (-platform, -style ...);
    // an empty argument is no option, so it is refused as a command.
    return first.empty() || first[0] != '-';
}

namespace {

int RunTool(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-' &&
        std::find(std::begin(kSubcommands), std::end(kSubcommands), std::string(argv[1])) ==
            std::end(kSubcommands))
        return Fail(2, std::string("unknown command '") + argv[1] + "' (see tappolog --help)");
    CLI::App app{"Tappolog: record, hear and analyse the keying of a hand key.\n"
                 "Without arguments the window starts."};
    app.name("tappolog");
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(1);

    std::string input;
    auto* decode = app.add_subcommand("decode", "Print the decoded text of a keying log");
    decode->add_option("FILE", input, "Keying log, - for standard input")->required();

    bool json = false;
    auto* analyze =
        app.add_subcommand("analyze", "Report the fist: speed, timing, spacing, weak characters");
    analyze->add_option("FILE", input, "Keying log, - for standard input")->required();
    analyze->add_flag("--json", json, "One JSON object instead of the report");

    fist::SynthesisOptions synthesis;
    std::string text;
    auto* synth = app.add_subcommand("synth", "Print the ideal keying log of a text");
    synth->add_option("--wpm", synthesis.wpm, "Character speed in words per minute")
        ->check(FiniteRange(1, 200));
    synth->add_option("--farnsworth", synthesis.farnsworthWpm, "Overall speed with stretched gaps")
        ->check(FiniteRange(1, 200));
    synth->add_option("--ratio", synthesis.dahDitRatio, "Dah:dit ratio")
        ->check(FiniteRange(1.5, 10));
    synth->add_option("--weight", synthesis.weightPct, "Weighting in percent")
        ->check(FiniteRange(10, 90));
    std::string textFile;
    auto* textOption =
        synth->add_option("TEXT", text, "The text; prosigns in angle brackets: <AR>");
    // A command line holds at most 128 KiB; a longer text comes from a file.
    auto* textFileOption =
        synth
            ->add_option("--text-file", textFile,
                         "Read the text from a file instead, - for standard input")
            ->excludes(textOption);

    RenderRequest rendering;
    auto* render = AddRenderCommand(app, rendering);

    ListenRequest listening;
    auto* listen = AddListenCommand(app, listening);

    DrillRequest drilling;
    auto* drill = AddDrillCommand(app, drilling);

    ScoreRequest scoring;
    auto* score = AddScoreCommand(app, scoring);

    SessionsRequest listing;
    auto* sessionList = AddSessionsCommand(app, listing);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return FinishOutput(0);
    } catch (const CLI::CallForVersion&) {
        std::cout << kVersion << '\n';
        return FinishOutput(0);
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        if (const auto end = message.find('\n'); end != std::string::npos)
            message.resize(end);
        return Fail(2, message + " (see tappolog --help)");
    }

    if (*decode) {
        fist::Analysis analysis;
        if (const int status = AnalyseFile(input, analysis))
            return status;
        std::cout << analysis.text << '\n';
        return FinishOutput(0);
    }
    if (*analyze) {
        fist::Analysis analysis;
        if (const int status = AnalyseFile(input, analysis))
            return status;
        if (json)
            std::cout << JsonReport(analysis).dump(2) << '\n';
        else
            std::cout << ReadableReport(analysis);
        return FinishOutput(0);
    }
    if (*synth) {
        if (!*textOption && !*textFileOption)
            return Fail(2, "synth needs TEXT or --text-file (see tappolog --help)");
        if (*textFileOption) {
            std::optional<std::string> fileText = ReadToolInput(textFile);
            if (!fileText)
                return kUnreadableInput;
            text = std::move(*fileText);
        }
        // Asked before the log is written: a text of megabytes at a high
        // speed would otherwise take gigabytes before it could be refused.
        if (fist::SynthesizedLengthMs(text, synthesis) > keylog::kLatestLogTimeMs) {
            char days[16];
            std::snprintf(days, sizeof days, "%.1f", keylog::kLatestLogTimeMs / 86'400'000.0);
            return Fail(2, "the text is too long: keyed at this speed it lasts past " +
                               std::to_string(keylog::kLatestLogTimeMs) + " ms (" + days +
                               " days), the longest time a keying log holds");
        }
        const std::string log = fist::SynthesizeLog(text, synthesis);
        if (log.empty())
            return Fail(1, "the text holds nothing to key");
        std::cout << log;
        return FinishOutput(0);
    }
    if (*render)
        return RunRender(rendering);
    if (*listen)
        return RunListen(listening);
    if (*drill)
        return RunDrill(drilling);
    if (*score)
        return RunScore(scoring);
    if (*sessionList)
        return RunSessions(listing);
    return 2;
}

} // namespace

int Run(int argc, char** argv) {
    // A log or text within the size limits may still want more memory than
    // the machine grants; that is a failure to report, not a crash.
    try {
        return RunTool(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "tappolog: out of memory\n";
        return 2;
    }
}

} // namespace cli
