// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The command-line tools as a user runs them: arguments in, exit status,
// standard output and one line of standard error out.
#include "cli/CommandLine.h"
#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "fist/Synthesis.h"
#include "log/LogFileText.h"
#include "log/TextLog.h"
#include "support/FilePermissionsApply.h"
#include "support/HandModel.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::RunTool;
using testing_support::ToolOutcome;

using namespace std::string_literals;

// Standard output on a device that takes nothing, as /dev/full.
class FullDevice : public std::streambuf {
protected:
    // Each way of writing refuses and sets ENOSPC, so whatever a tool writes fails with "No space
    // left on device".
    int_type overflow(int_type) override { return Refuse(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return Refuse(); }
    int sync() override { return Refuse(); }

private:
    static int Refuse() {
        errno = ENOSPC;
        return -1;
    }
};

// Arguments joined with a trailing space, for failure messages.
std::string Shown(const std::vector<std::string>& arguments) {
    std::string shown;
    for (const std::string& argument : arguments)
        shown += argument + " ";
    return shown;
}

class CommandLineTest : public ::testing::Test {
protected:
    // Writes the file into the temporary directory and returns its full path.
    std::string Write(const std::string& name, const std::string& content) {
        Dir.Write(name, content);
        return Dir.Path(name);
    }
    testing_support::TempDir Dir;
};

TEST_F(CommandLineTest, WhatTheArgumentsAskFor) {
    // The arguments are taken by value, so data() gives writable char pointers that live through
    // the call.
    const auto wants = [](std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        return cli::WantsCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_FALSE(wants({"tappolog"})) << "no arguments: the window";
    EXPECT_FALSE(wants({"tappolog", "-platform", "offscreen"})) << "Qt's own options";
    EXPECT_TRUE(wants({"tappolog", "decode", "x"}));
    EXPECT_TRUE(wants({"tappolog", "--help"}));
    EXPECT_TRUE(wants({"tappolog", "--version"}));
    EXPECT_TRUE(wants({"tappolog", "nonsense"})) << "refused by the tools, not the window";
    EXPECT_TRUE(wants({"tappolog", ""})) << "no option for Qt either: refused by the tools";
}

TEST_F(CommandLineTest, SynthThenDecodeGivesTheTextBack) {
    // The output of synth is a key log, which is decoded next.
    const ToolOutcome synth = RunTool({"synth", "--wpm", "25", "cq de dl1abc <ar>"});
    ASSERT_EQ(synth.status, 0) << synth.err;
    const ToolOutcome decoded = RunTool({"decode", Write("cq.log", synth.out)});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    // The decoder gives upper case and keeps the prosign in angle brackets.
    EXPECT_EQ(decoded.out, "CQ DE DL1ABC <AR>\n");
    EXPECT_EQ(decoded.err, "");
}

TEST_F(CommandLineTest, AnalyzeReportsAndItsJsonHasEveryKeyTyped) {
    // Default synthesis options; the report below gives them as 20.0 WPM.
    const std::string log = Write("paris.log", fist::SynthesizeLog("PARIS PARIS PARIS", {}));
    const ToolOutcome report = RunTool({"analyze", log});
    EXPECT_EQ(report.status, 0);
    EXPECT_NE(report.out.find("20.0 WPM"), std::string::npos) << report.out;

    const ToolOutcome json = RunTool({"analyze", log, "--json"});
    ASSERT_EQ(json.status, 0);
    const nlohmann::json object = nlohmann::json::parse(json.out);
    for (const char* key :
         {"wpm", "farnsworth_wpm", "dit_ms", "dit_sd_ms", "dah_ms", "dah_sd_ms", "dah_dit_ratio",
          "weight_pct", "element_space_units", "char_space_units", "word_space_units"})
        EXPECT_TRUE(object.at(key).is_number()) << key;
    EXPECT_TRUE(object.at("marks").is_number_integer());
    EXPECT_TRUE(object.at("bounces").is_number_integer());
    EXPECT_EQ(object.at("text"), "PARIS PARIS PARIS");
    ASSERT_TRUE(object.at("characters").is_array());
    for (const auto& character : object.at("characters")) {
        EXPECT_TRUE(character.at("char").is_string());
        EXPECT_TRUE(character.at("count").is_number_integer());
        EXPECT_TRUE(character.at("mean_error_units").is_number());
        EXPECT_TRUE(character.at("worst_error_units").is_number());
    }
    EXPECT_TRUE(object.at("weakest").is_array());
    // Three words of PARIS give three points.
    ASSERT_EQ(object.at("speed").size(), 3u) << "one point per word";
    EXPECT_TRUE(object.at("speed")[0].at("t_ms").is_number_integer());
    EXPECT_NEAR(object.at("speed")[0].at("wpm").get<double>(), 20, 0.5);
}

// The report of a hand-keyed log, word for word as checked in: its layout,
// its labels, its figures and their ideals. When the report is meant to
// change, write the new one with
//   build/default/tappolog analyze tests/cli/golden/cq-by-hand.log
//   >tests/cli/golden/cq-by-hand.report
// and look at the difference before committing it.
TEST_F(CommandLineTest, TheReportOfAHandKeyedLogIsAsCheckedIn) {
    // The golden directory's path comes from the build as a macro.
    const std::string golden = TAPPOLOG_CLI_GOLDEN_DIR;
    const ToolOutcome report = RunTool({"analyze", golden + "/cq-by-hand.log"});
    ASSERT_EQ(report.status, 0) << report.err;
    // Read in binary mode, so the report's line endings are compared byte for byte.
    std::ifstream file(golden + "/cq-by-hand.report", std::ios::binary);
    ASSERT_TRUE(file) << golden << "/cq-by-hand.report";
    const std::string expected{std::istreambuf_iterator<char>(file),
                               std::istreambuf_iterator<char>()};
    EXPECT_EQ(report.out, expected);
}

// The JSON holds every figure of the table the report and the summary panel
// show, under its key (and its spread's).
TEST_F(CommandLineTest, TheJsonHoldsEveryFigureOfTheTable) {
    fist::SynthesisOptions options;
    options.wpm = 18;
    options.weightPct = 56;
    const std::string text = fist::SynthesizeLog("CQ CQ DE DL1ABC K", options);
    const ToolOutcome json = RunTool({"analyze", Write("cq.log", text), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json object = nlohmann::json::parse(json.out);
    // Works out the same table in this process from the same text, to compare with what the tool
    // printed.
    const std::vector<fist::Figure> figures =
        fist::FigureTable(fist::Analyze(keylog::TextLog(text)));
    ASSERT_FALSE(figures.empty());
    for (const fist::Figure& figure : figures) {
        ASSERT_TRUE(object.contains(figure.key)) << figure.key;
        EXPECT_NEAR(object.at(figure.key).get<double>(), figure.value, 1e-9) << figure.key;
        // Only figures that have a spread carry a spread key.
        if (!figure.spreadKey.empty()) {
            EXPECT_NEAR(object.at(figure.spreadKey).get<double>(), figure.spread, 1e-9)
                << figure.spreadKey;
        }
    }
}

// The weakest are the five characters of the report's own table whose mean
// error is largest, worst first.
TEST_F(CommandLineTest, TheWeakestAreTheFiveCharactersKeyedFarthestFromTheIdeal) {
    testing_support::Hand hand;
    // Jitter gives the characters different errors; a fixed seed keeps the log, and so the
    // ranking, the same on every run.
    hand.jitter = 0.1;
    testing_support::Random random(0x7765'616b);
    const std::string log =
        testing_support::KeyByHand("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG", hand, random).log;
    const ToolOutcome json = RunTool({"analyze", Write("fox.log", log), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json object = nlohmann::json::parse(json.out);

    std::vector<nlohmann::json> characters(object.at("characters").begin(),
                                           object.at("characters").end());
    const auto meanError = [](const nlohmann::json& character) {
        return character.at("mean_error_units").get<double>();
    };
    // Sorts a copy, largest mean error first; the stable sort keeps the report's order among equal
    // errors.
    std::stable_sort(characters.begin(), characters.end(),
                     [&](const auto& a, const auto& b) { return meanError(a) > meanError(b); });
    ASSERT_GT(characters.size(), 5u);
    // A strict gap between the fifth and sixth makes the expected five unambiguous.
    ASSERT_GT(meanError(characters[4]), meanError(characters[5])) << "a clear fifth";
    std::vector<std::string> worstFive;
    for (std::size_t i = 0; i < 5; ++i)
        worstFive.push_back(characters[i].at("char"));
    EXPECT_EQ(object.at("weakest").get<std::vector<std::string>>(), worstFive);
}

TEST_F(CommandLineTest, ExitStatusAndMessageForEveryKindOfBadInput) {
    // Never written, so it does not exist.
    const std::string missing = Dir.Path("missing.log");
    const std::string unreadable = Write("unreadable.log", "0\t1\n60\t0\n");
    // Mode 0 removes every permission, so opening it fails with "Permission denied".
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    // Lines with a missing time or state, and one holding non-ASCII UTF-8; the file is text, yet
    // yields no key-down interval.
    const std::string junk = Write("junk.log", "garbage\r\n\t1\n1\t\n\xc3\xa9\t2\n");
    const std::string folder = Dir.Path("");
    // The s suffix makes a std::string, so the embedded NUL bytes stay in the file's content.
    const std::string binary = Write("binary.log", "\x7f"
                                                   "ELF\x02\x01\x01\0\0\0\t1\n"s);
    const std::string latin1 = Write("latin1.log", "0\t1\ncaf\xe9\n60\t0\n");
    // Starts with the UTF-16 little-endian byte order mark, and again the s suffix keeps the NUL
    // bytes.
    const std::string utf16 = Write("utf16.log", "\xff\xfe"
                                                 "0\0\t\0001\0\n\0"s);
    const std::string tooLarge = Write("large.log", "0\t1\n60\t0\n");
    // Grows the file to one byte past the limit, which the tool reports as larger than 64 MiB.
    ASSERT_EQ(::truncate(tooLarge.c_str(), keylog::kMostLogFileBytes + 1), 0);
    const std::string text = Write("text.txt", "paris");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message; // a part of the one line on standard error
    };
    // Status 2 is for what cannot be read or is asked wrongly, status 1 for input that was read
    // but holds nothing to work on.
    const std::vector<Case> cases = {
        {{"decode", missing}, 2, "cannot read " + missing + ": No such file or directory"},
        {{"decode", unreadable}, 2, "cannot read " + unreadable + ": Permission denied"},
        {{"analyze", folder}, 2, "cannot read " + folder},
        {{"decode", junk}, 1, junk + " holds no key-down interval"},
        {{"analyze", junk, "--json"}, 1, "holds no key-down interval"},
        // The tools refuse what the window's Log > Open refuses, for the same reason.
        {{"decode", binary}, 2, "cannot read " + binary + ": it is not a text file"},
        {{"analyze", latin1}, 2, "cannot read " + latin1 + ": it is not UTF-8 text"},
        {{"decode", utf16}, 2, "cannot read " + utf16 + ": it is not UTF-8 text but UTF-16"},
        {{"decode", tooLarge}, 2, "cannot read " + tooLarge + ": it is larger than 64 MiB"},
        {{"synth", "--text-file", binary}, 2, "cannot read " + binary + ": it is not a text"},
        {{"synth", "--text-file", missing}, 2, "cannot read " + missing},
        {{"synth", "~~~"}, 1, "nothing to key"},
        {{"synth", "--wpm", "0", "E"}, 2, "--wpm"},
        {{"synth"}, 2, "TEXT or --text-file"},
        {{"synth", "--text-file", text, "paris"}, 2, "excludes"},
        {{"decode"}, 2, "FILE"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{""}, 2, "unknown command ''"},
        {{}, 2, "subcommand"},
    };
    const testing_support::FilePermissionsApply asAUser;
    for (const Case& c : cases) {
        const ToolOutcome outcome = RunTool(c.arguments);
        const std::string shown = Shown(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << shown;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << shown << ": " << outcome.err;
        // Each message begins with the program's name.
        EXPECT_EQ(outcome.err.rfind("tappolog: ", 0), 0u) << outcome.err;
        // Exactly one newline, and that one at the end.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
        EXPECT_EQ(outcome.out, "") << shown;
    }
}

TEST_F(CommandLineTest, ANumberOptionTakesOnlyAFiniteNumberInItsRange) {
    struct Case {
        std::string option;
        std::string value;
    };
    // Non-finite values in every spelling, a number that overflows, zero, a word, and a ratio or
    // weight out of its range.
    const Case refused[] = {
        {"--wpm", "nan"},        {"--wpm", "inf"},
        {"--wpm", "-inf"},       {"--wpm", "1e400"},
        {"--wpm", "0"},          {"--wpm", "twenty"},
        {"--farnsworth", "nan"}, {"--farnsworth", "infinity"},
        {"--ratio", "nan"},      {"--ratio", "-nan"},
        {"--ratio", "1.4"},      {"--weight", "NAN"},
        {"--weight", "90.5"},
    };
    for (const Case& c : refused) {
        const std::vector<std::string> arguments = {"synth", c.option, c.value, "E"};
        const ToolOutcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.status, 2) << Shown(arguments);
        // The message names the option and then the value that was refused.
        EXPECT_EQ(outcome.err.rfind("tappolog: " + c.option + ": " + c.value, 0), 0u)
            << outcome.err;
        EXPECT_EQ(outcome.out, "") << Shown(arguments);
    }
    const Case taken[] = {
        {"--wpm", "200"}, {"--farnsworth", "1"}, {"--ratio", "1.5"}, {"--weight", "1e1"}};
    for (const Case& c : taken) {
        const std::vector<std::string> arguments = {"synth", c.option, c.value, "E"};
        EXPECT_EQ(RunTool(arguments).status, 0) << Shown(arguments);
    }
}

TEST_F(CommandLineTest, TheToolsReadWhatTheWindowOpens) {
    // Keyed a second into the recording, so a first time misread as 0 makes
    // the first mark a second long.
    std::istringstream synthesised(fist::SynthesizeLog("cq de dl1abc", {}));
    std::string log, crlf, cr;
    for (std::string line; std::getline(synthesised, line);) {
        const std::size_t tab = line.find('\t');
        // Adds 1000 to each line's time and keeps the rest of the line from the tab onwards.
        line = std::to_string(1000 + std::stoi(line.substr(0, tab))) + line.substr(tab);
        log += line + '\n';
        // The same lines with CRLF and with CR endings.
        crlf += line + "\r\n";
        cr += line + '\r';
    }
    const ToolOutcome plain = RunTool({"analyze", "--json", Write("plain.log", log)});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // A byte order mark, CRLF and CR must each give exactly the plain file's output.
    const std::string files[] = {
        Write("bom.log", "\xef\xbb\xbf" + log),
        Write("crlf.log", crlf),
        Write("cr.log", cr),
    };
    for (const std::string& file : files) {
        const ToolOutcome analysed = RunTool({"analyze", "--json", file});
        EXPECT_EQ(analysed.status, 0) << file << ": " << analysed.err;
        EXPECT_EQ(analysed.out, plain.out) << file;
    }
}

TEST_F(CommandLineTest, SynthTakesItsTextFromAFileAsFromTheCommandLine) {
    const ToolOutcome direct = RunTool({"synth", "--wpm", "25", "cq cq de dl1abc <ar>"});
    ASSERT_EQ(direct.status, 0);
    // With a byte order mark and CRLF line breaks; since the output matches the direct text, the
    // mark is dropped and each line break keys as a word space.
    const std::string file = Write("cq.txt", "\xef\xbb\xbf"
                                             "cq cq\r\nde dl1abc\r\n<ar>\r\n");
    const ToolOutcome fromFile = RunTool({"synth", "--wpm", "25", "--text-file", file});
    EXPECT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, direct.out);
}

TEST_F(CommandLineTest, SynthRefusesATextWhoseTimesALogCannotHold) {
    // 22 units a character: at 1 WPM, 2.6 * 10^9 ms, past the 2^31 ms a log
    // line's time holds; at 2 WPM half of that, which fits.
    const std::string file = Write("zeros.txt", std::string(100'000, '0'));
    const ToolOutcome tooLong = RunTool({"synth", "--wpm", "1", "--text-file", file});
    EXPECT_EQ(tooLong.status, 2);
    EXPECT_NE(tooLong.err.find("the text is too long"), std::string::npos) << tooLong.err;
    EXPECT_EQ(tooLong.out, "");

    const ToolOutcome fits = RunTool({"synth", "--wpm", "2", "--text-file", file});
    ASSERT_EQ(fits.status, 0) << fits.err;
    // The last line, found by searching backwards from just before the final newline.
    const std::string last = fits.out.substr(fits.out.rfind('\n', fits.out.size() - 2) + 1);
    // At 2 WPM a unit is 600 ms; each '0' takes 22 units, and the last character's 3-unit space is
    // dropped, so the final key-up lands at (100'000 × 22 - 3) × 600 ms.
    EXPECT_EQ(last, std::to_string((100'000 * 22 - 3) * 600) + "\t0\n")
        << "no character space after the last";
}

TEST_F(CommandLineTest, ResultsThatCannotBeWrittenAreFailures) {
    const std::string log = Write("paris.log", fist::SynthesizeLog("PARIS", {}));
    const std::vector<std::vector<std::string>> printing = {
        {"decode", log},    {"analyze", log}, {"analyze", log, "--json"},
        {"synth", "PARIS"}, {"--version"},    {"--help"},
    };
    for (const auto& arguments : printing) {
        FullDevice full;
        // Standard output goes to the refusing stream while the tool runs.
        const ToolOutcome outcome = RunTool(arguments, &full);
        EXPECT_EQ(outcome.status, 2) << Shown(arguments);
        EXPECT_EQ(outcome.err, "tappolog: cannot write standard output: No space left on device\n")
            << Shown(arguments);
    }
}

TEST_F(CommandLineTest, HelpAndVersion) {
    const ToolOutcome help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    // The help names every subcommand checked here.
    for (const char* command : {"decode", "analyze", "synth", "render"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const ToolOutcome version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version line begins with the program's name.
    EXPECT_EQ(version.out.rfind("tappolog ", 0), 0u);
    EXPECT_NE(version.out.find("GPL-3.0-or-later"), std::string::npos) << version.out;
}

// The shell completes every subcommand --help lists, and no other.
TEST_F(CommandLineTest, TheShellCompletesEverySubcommand) {
    const ToolOutcome help = RunTool({"--help"});
    ASSERT_EQ(help.status, 0);
    // 13 is the length of "Subcommands:\n"; the list runs from there to the first empty line.
    std::istringstream listed(help.out.substr(help.out.find("Subcommands:\n") + 13));
    std::vector<std::string> subcommands;
    for (std::string line; std::getline(listed, line) && !line.empty();)
        subcommands.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_GE(subcommands.size(), 8u) << help.out;

    std::ifstream file(TAPPOLOG_COMPLETION_FILE);
    ASSERT_TRUE(file) << TAPPOLOG_COMPLETION_FILE;
    const std::string script{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    // The completion script lists its subcommands, separated by spaces, inside the quotes after
    // this text.
    const std::string start = "local commands=\"";
    const std::size_t at = script.find(start);
    ASSERT_NE(at, std::string::npos);
    std::istringstream completed(
        script.substr(at + start.size(), script.find('"', at + start.size()) - at - start.size()));
    const std::vector<std::string> completes{std::istream_iterator<std::string>(completed),
                                             std::istream_iterator<std::string>()};
    // Equal in content and order: nothing missing and nothing extra.
    EXPECT_EQ(completes, subcommands);
}

} // namespace
