// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/SynthCommand.h"

#include "cli/InputFile.h"
#include "cli/NumberOption.h"
#include "cli/Output.h"
#include "log/KeyingLog.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <optional>
#include <utility>

namespace cli {

// FiniteRange keeps each speed and shape value within its bounds; options left out keep the
// defaults already in request.synthesis.
void AddSynthOptions(CLI::App& synth, SynthRequest& request) {
    fist::SynthesisOptions& synthesis = request.synthesis;
    synth.add_option("--wpm", synthesis.wpm, "Character speed in words per minute")
        ->check(FiniteRange(1, 200));
    synth.add_option("--farnsworth", synthesis.farnsworthWpm, "Overall speed with stretched gaps")
        ->check(FiniteRange(1, 200));
    synth.add_option("--ratio", synthesis.dahDitRatio, "Dah:dit ratio")
        ->check(FiniteRange(1.5, 10));
    synth.add_option("--weight", synthesis.weightPct, "Weighting in percent")
        ->check(FiniteRange(10, 90));
    auto* text =
        synth.add_option("TEXT", request.text, "The text; prosigns in angle brackets: <AR>");
    // A command line holds at most 128 KiB; a longer text comes from a file.
    auto* textFile = synth
                         .add_option("--text-file", request.textFile,
                                     "Read the text from a file instead, - for standard input")
                         ->excludes(text);
    // The counts, read after parsing, tell a TEXT left out from an empty one: an empty TEXT still
    // counts as given.
    synth.callback([text, textFile, &request] {
        request.textGiven = text->count() > 0;
        request.textFileGiven = textFile->count() > 0;
    });
}

int RunSynth(const SynthRequest& request) {
    // The parser requires neither TEXT nor --text-file, so the need for one is checked here.
    if (!request.textGiven && !request.textFileGiven)
        return Fail(2, "synth needs TEXT or --text-file (see tappolog --help)");
    // GivenText yields the text from TEXT or from the file; if the file cannot be read, the run
    // stops with kUnreadableInput.
    const std::optional<std::string> given =
        GivenText(request.text, request.textFileGiven, request.textFile);
    if (!given)
        return kUnreadableInput;
    const std::string& text = *given;
    // Asked before the log is written: a text of megabytes at a high
    // speed would otherwise take gigabytes before it could be refused.
    if (fist::SynthesizedLengthMs(text, request.synthesis) > keylog::kLatestLogTimeMs) {
        char days[16];
        // The limit in days, at 86,400,000 ms a day, with one decimal, for the message.
        std::snprintf(days, sizeof days, "%.1f", keylog::kLatestLogTimeMs / 86'400'000.0);
        return Fail(2, "the text is too long: keyed at this speed it lasts past " +
                           std::to_string(keylog::kLatestLogTimeMs) + " ms (" + days +
                           " days), the longest time a keying log holds");
    }
    const std::string log = fist::SynthesizeLog(text, request.synthesis);
    // An empty log means the text held nothing to key: status 1, and nothing is printed.
    if (log.empty())
        return Fail(1, "the text holds nothing to key");
    // The log is printed whole, and FinishOutput turns a failed write into status 2.
    std::cout << log;
    return FinishOutput(0);
}

} // namespace cli
