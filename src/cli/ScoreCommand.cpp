// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/ScoreCommand.h"

#include "cli/InputFile.h"
#include "cli/Output.h"
#include "cli/Report.h"
#include "log/TextLog.h"
#include "practice/ScoreFigures.h"
#include "practice/Scorer.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <iostream>
#include <optional>

namespace cli {

namespace {

// Figures to the hundredth: more is noise in a hand's timing.
double Rounded(double value) {
    // Rounds half away from zero at the hundredth: 0.125 becomes 12.5, rounds to 13 and gives
    // 0.13, and -0.125 gives -0.13. Only the JSON report uses it.
    return std::round(value * 100) / 100;
}

nlohmann::json JsonScore(const practice::Score& score) {
    nlohmann::json report;
    report["target"] = score.target;
    report["keyed_text"] = score.keyedText;
    for (const fist::Figure& figure : practice::ScoreFigures(score)) {
        // Every figure is rounded whatever its own decimals, and its spread, when it has a key,
        // goes beside it.
        report[figure.key] = Rounded(figure.value);
        if (!figure.spreadKey.empty())
            report[figure.spreadKey] = Rounded(figure.spread);
    }
    report["keyed_characters"] = score.keyedCharacters;
    nlohmann::json errors = nlohmann::json::array();
    // One object per scoring error. The fault kind is given by its name from FaultName, and both
    // unit lengths are rounded.
    for (const practice::ScoringError& error : score.errors)
        errors.push_back({{"index", error.index},
                          {"expected", error.expected},
                          {"keyed", error.keyed},
                          {"kind", practice::FaultName(error.kind)},
                          {"cause", error.cause},
                          {"measured_units", Rounded(error.measuredUnits)},
                          {"ideal_units", Rounded(error.idealUnits)},
                          {"first_line", error.firstLine},
                          {"last_line", error.lastLine}});
    report["errors"] = std::move(errors);
    nlohmann::json characters = nlohmann::json::array();
    for (const practice::CharacterTally& tally : score.perCharacter)
        characters.push_back({{"char", tally.text},
                              {"count", tally.count},
                              {"right", tally.right},
                              {"mean_error_units", Rounded(tally.meanErrorUnits)}});
    report["characters"] = std::move(characters);
    report["most_often_wrong"] = score.mostOftenWrong;
    return report;
}

std::string ReadableScore(const practice::Score& score) {
    std::string report;
    const auto line = [&report](const std::string& label, const std::string& text) {
        report += LabelledLine(label, text);
    };
    line("Text", score.target);
    line("Keyed", score.keyedText);
    for (const fist::Figure& figure : practice::ScoreFigures(score))
        line(figure.label, figure.ValueWithNote());
    // The literal "Errors:" plus spaces fills the same 18-character column LabelledLine pads to,
    // so "none" lines up with the figures. When there are errors, each cause follows on its own
    // line, indented two spaces.
    report += score.errors.empty() ? "Errors:           none\n" : "Errors:\n";
    for (const practice::ScoringError& error : score.errors)
        report += "  " + error.cause + "\n";
    if (!score.mostOftenWrong.empty()) {
        report += "Most often wrong:";
        for (const std::string& text : score.mostOftenWrong)
            report += " " + text;
        report += "\n";
    }
    return report;
}

} // namespace

void AddScoreOptions(CLI::App& command, ScoreRequest& request) {
    CLI::App* score = &command;
    score->add_option("FILE", request.input, "Keying log, - for standard input")->required();
    auto* text = score->add_option("--text", request.text,
                                   "The text keyed; prosigns in angle brackets: <AR>");
    score
        ->add_option("--text-file", request.textFile,
                     "Read the text from a file instead, - for standard input")
        ->excludes(text);
    score->add_flag("--json", request.json, "One JSON object instead of the report");
    // Counting the options after parsing tells an option left out from one given an empty value:
    // --text "" still counts as given.
    score->callback([score, &request] {
        request.textGiven = score->count("--text") > 0;
        request.textFileGiven = score->count("--text-file") > 0;
    });
}

int RunScore(const ScoreRequest& request) {
    // Neither option is required by the parser, so the need for one of them is checked here.
    if (!request.textGiven && !request.textFileGiven)
        return Fail(2, "score needs --text or --text-file (see tappolog --help)");
    // Standard input can be read only once, so the log and the text cannot share it; this is
    // checked before anything is read.
    if (request.textFileGiven && request.textFile == "-" && request.input == "-")
        return Fail(2, "the log and the text cannot both come from standard input");
    // The log is read before the text. If either cannot be read, the run stops with
    // kUnreadableInput and prints nothing.
    std::optional<std::string> log = ReadToolInput(request.input);
    if (!log)
        return kUnreadableInput;
    const std::optional<std::string> given =
        GivenText(request.text, request.textFileGiven, request.textFile);
    if (!given)
        return kUnreadableInput;
    const std::string& text = *given;
    const practice::Score score = practice::ScoreKeying(keylog::TextLog(std::move(*log)), text);
    // An empty text is reported before an empty log. Both exit with status 1 and print no report.
    if (score.characters.empty())
        return Fail(1, "the text holds nothing to key");
    if (score.marks == 0)
        return Fail(1, request.input + " holds no key-down interval");
    if (request.json)
        std::cout << JsonScore(score).dump(2) << '\n';
    else
        std::cout << ReadableScore(score);
    // FinishOutput turns a failed write to standard output into status 2.
    return FinishOutput(0);
}

} // namespace cli
