// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The command-line tools as a user runs them: arguments in, exit status,
// standard output and one line of standard error out.
#include "cli/CommandLine.h"
#include "fist/Synthesis.h"
#include "support/FilePermissionsApply.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome RunTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tappolog");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    std::ostringstream out, err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int status = cli::Run(static_cast<int>(argv.size()), argv.data());
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    return {status, out.str(), err.str()};
}

class CommandLineTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& content) {
        Dir.Write(name, content);
        return Dir.Path(name);
    }
    testing_support::TempDir Dir;
};

TEST_F(CommandLineTest, WhatTheArgumentsAskFor) {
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
}

TEST_F(CommandLineTest, SynthThenDecodeGivesTheTextBack) {
    const Outcome synth = RunTool({"synth", "--wpm", "25", "cq de dl1abc <ar>"});
    ASSERT_EQ(synth.status, 0) << synth.err;
    const Outcome decoded = RunTool({"decode", Write("cq.log", synth.out)});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "CQ DE DL1ABC <AR>\n");
    EXPECT_EQ(decoded.err, "");
}

TEST_F(CommandLineTest, AnalyzeReportsAndItsJsonHasEveryKeyTyped) {
    const std::string log = Write("paris.log", fist::SynthesizeLog("PARIS PARIS PARIS", {}));
    const Outcome report = RunTool({"analyze", log});
    EXPECT_EQ(report.status, 0);
    EXPECT_NE(report.out.find("20.0 WPM"), std::string::npos) << report.out;

    const Outcome json = RunTool({"analyze", log, "--json"});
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
    EXPECT_LE(object.at("weakest").size(), 5u);
    ASSERT_EQ(object.at("speed").size(), 3u) << "one point per word";
    EXPECT_TRUE(object.at("speed")[0].at("t_ms").is_number_integer());
    EXPECT_NEAR(object.at("speed")[0].at("wpm").get<double>(), 20, 0.5);
}

TEST_F(CommandLineTest, ExitStatusAndMessageForEveryKindOfBadInput) {
    const std::string missing = Dir.Path("missing.log");
    const std::string unreadable = Write("unreadable.log", "0\t1\n60\t0\n");
    ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
    const std::string junk = Write("junk.log", std::string("\x00\xff\x01garbage\r\n\t1\n", 16));
    const std::string folder = Dir.Path("");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message; // a part of the one line on standard error
    };
    const std::vector<Case> cases = {
        {{"decode", missing}, 2, "cannot read " + missing + ": No such file or directory"},
        {{"decode", unreadable}, 2, "cannot read " + unreadable + ": Permission denied"},
        {{"analyze", folder}, 2, "cannot read " + folder},
        {{"decode", junk}, 1, junk + " holds no key-down interval"},
        {{"analyze", junk, "--json"}, 1, "holds no key-down interval"},
        {{"synth", "~~~"}, 1, "nothing to key"},
        {{"synth", "--wpm", "0", "E"}, 2, "--wpm"},
        {{"decode"}, 2, "FILE"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{}, 2, "subcommand"},
    };
    const testing_support::FilePermissionsApply asAUser;
    for (const Case& c : cases) {
        const Outcome outcome = RunTool(c.arguments);
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(outcome.status, c.status) << shown;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << shown << ": " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("tappolog: ", 0), 0u) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
        EXPECT_EQ(outcome.out, "") << shown;
    }
}

TEST_F(CommandLineTest, HelpAndVersion) {
    const Outcome help = RunTool({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* command : {"decode", "analyze", "synth", "render"})
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    const Outcome version = RunTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("tappolog ", 0), 0u);
    EXPECT_NE(version.out.find("GPL-3.0-or-later"), std::string::npos) << version.out;
}

} // namespace
