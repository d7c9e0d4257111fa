// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/CommandLine.h"

#include "cli/AnalyzeCommands.h"
#include "cli/DrillCommand.h"
#include "cli/ListenCommand.h"
#include "cli/Output.h"
#include "cli/RenderCommand.h"
#include "cli/ScoreCommand.h"
#include "cli/SessionsCommand.h"
#include "cli/SynthCommand.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace cli {

namespace {

constexpr const char* kVersion =
    "tappolog " TAPPOLOG_VERSION "\n"
    "Licence: GPL-3.0-or-later, the GNU General Public License version 3 or later\n"
    "<https://www.gnu.org/licenses/gpl-3.0.html>. This is free software: you may\n"
    "change and redistribute it. There is NO WARRANTY, to the extent permitted by law.";

// What runs a subcommand once the parser has filled in its request.
using Runner = std::function<int()>;

// Gives a subcommand its options, bound to a request of its own, and
// returns what runs it with that request.
template <class Request, void (*AddOptions)(CLI::App&, Request&), int (*Run)(const Request&)>
Runner Bind(CLI::App& command) {
    auto request = std::make_shared<Request>();
    AddOptions(command, *request);
    return [request] {
        return Run(*request);
    };
}

struct Subcommand {
    const char* name;
    const char* summary; // its line in --help
    Runner (*bind)(CLI::App& command);
};

// Every subcommand, in the order --help lists them.
constexpr Subcommand kSubcommands[] = {
    {"decode", "Print the decoded text of a keying log",
     Bind<AnalyzeRequest, AddDecodeOptions, RunDecode>},
    {"analyze", "Report the fist: speed, timing, spacing, weak characters",
     Bind<AnalyzeRequest, AddAnalyzeOptions, RunAnalyze>},
    {"synth", "Print the ideal keying log of a text",
     Bind<SynthRequest, AddSynthOptions, RunSynth>},
    {"render", "Write the playback of a keying log to a sound file",
     Bind<RenderRequest, AddRenderOptions, RunRender>},
    {"listen", "Read the keying in a sound file (a keyed tone) into a keying log",
     Bind<ListenRequest, AddListenOptions, RunListen>},
    {"drill", "Print a drill to key: a text made from a seed",
     Bind<DrillRequest, AddDrillOptions, RunDrill>},
    {"score", "Score a keying log against the text it meant to key: each error and its cause",
     Bind<ScoreRequest, AddScoreOptions, RunScore>},
    {"sessions", "List the session library: every recording, practice attempt and import",
     Bind<SessionsRequest, AddSessionsOptions, RunSessions>},
};

bool IsSubcommand(const std::string& name) {
    return std::any_of(std::begin(kSubcommands), std::end(kSubcommands),
                       [&name](const Subcommand& command) { return name == command.name; });
}

int RunTool(int argc, char** argv) {
    if (argc > 1 && argv[1][0] != '-' && !IsSubcommand(argv[1]))
        return Fail(2, std::string("unknown command '") + argv[1] + "' (see tappolog --help)");
    CLI::App app{"Tappolog: record, hear and analyse the keying of a hand key.\n"
                 "Without arguments the window starts."};
    app.name("tappolog");
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(1);

    std::vector<std::pair<CLI::App*, Runner>> commands;
    for (const Subcommand& subcommand : kSubcommands) {
        CLI::App* command = app.add_subcommand(subcommand.name, subcommand.summary);
        commands.emplace_back(command, subcommand.bind(*command));
    }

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
    for (const auto& [command, run] : commands) {
        if (*command)
            return run();
    }
    return 2;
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
