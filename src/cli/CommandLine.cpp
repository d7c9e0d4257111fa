// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/CommandLine.h"

#include "cli/InputFile.h"
#include "cli/Report.h"
#include "fist/Analysis.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"
#include "render/RenderLog.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

namespace cli {

namespace {

constexpr const char* kVersion =
    "tappolog " TAPPOLOG_VERSION "\n"
    "Licence: GPL-3.0-or-later, the GNU General Public License version 3 or later\n"
    "<https://www.gnu.org/licenses/gpl-3.0.html>. This is free software: you may\n"
    "change and redistribute it. There is NO WARRANTY, to the extent permitted by law.";

const char* const kSubcommands[] = {"decode", "analyze", "synth", "render"};

// What went wrong, one line on standard error.
int Fail(int status, const std::string& message) {
    std::cerr << "tappolog: " << message << '\n';
    return status;
}

// Reads and analyses a log file; status 0 with the analysis, or the status to exit with.
int AnalyseFile(const std::string& path, fist::Analysis& analysis) {
    std::error_code error;
    std::optional<std::string> text = ReadInput(path, error);
    if (!text)
        return Fail(2, "cannot read " + path + ": " + error.message());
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
    // Anything else that is an option belongs to Qt (-platform, -style ...).
    return !first.empty() && first[0] != '-';
}

int Run(int argc, char** argv) {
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
        ->check(CLI::Range(1.0, 200.0));
    synth->add_option("--farnsworth", synthesis.farnsworthWpm, "Overall speed with stretched gaps")
        ->check(CLI::Range(1.0, 200.0));
    synth->add_option("--ratio", synthesis.dahDitRatio, "Dah:dit ratio")
        ->check(CLI::Range(1.5, 10.0));
    synth->add_option("--weight", synthesis.weightPct, "Weighting in percent")
        ->check(CLI::Range(10.0, 90.0));
    synth->add_option("TEXT", text, "The text; prosigns in angle brackets: <AR>")->required();

    std::string output;
    int rate = 48000;
    auto* render =
        app.add_subcommand("render", "Write the playback of a keying log to a sound file");
    render->add_option("FILE", input, "Keying log, - for standard input")->required();
    render->add_option("-o,--output", output, "Sound file: .wav, .flac, .ogg, .mp3")->required();
    render->add_option("--rate", rate, "Sample rate in Hz, a multiple of 8000")
        ->check(CLI::Range(8000, 96000));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << kVersion << '\n';
        return 0;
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
        return 0;
    }
    if (*analyze) {
        fist::Analysis analysis;
        if (const int status = AnalyseFile(input, analysis))
            return status;
        if (json)
            std::cout << JsonReport(analysis).dump(2) << '\n';
        else
            std::cout << ReadableReport(analysis);
        return 0;
    }
    if (*synth) {
        const std::string log = fist::SynthesizeLog(text, synthesis);
        if (log.empty())
            return Fail(1, "the text holds nothing to key");
        std::cout << log;
        return 0;
    }
    if (*render) {
        std::error_code error;
        std::optional<std::string> logText = ReadInput(input, error);
        if (!logText)
            return Fail(2, "cannot read " + input + ": " + error.message());
        error = render::RenderLogToFile(keylog::TextLog(std::move(*logText)), output, rate);
        if (error == render::RenderError::NothingToPlay)
            return Fail(1, input + " holds no key-down interval");
        if (error)
            return Fail(2, "cannot write " + output + ": " + error.message());
        return 0;
    }
    return 2;
}

} // namespace cli
