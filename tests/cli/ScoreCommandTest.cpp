// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The score tool as a learner runs it: the readable report, the JSON object,
// and the exit status of each failure.
#include "cli/CommandLine.h"
#include "fist/Synthesis.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing_support::RunTool;
using testing_support::ToolOutcome;

using testing_support::TempDir;

// Each test starts with an attempt synthesized from "CQ CQ K" and a target of "cq cq de k", so
// exactly one error exists: the missing D and E.
class ScoreCommandTest : public ::testing::Test {
protected:
    ScoreCommandTest() {
        // "DE" left out of "CQ CQ DE K".
        Dir.Write("attempt.log", fist::SynthesizeLog("CQ CQ K"));
        Dir.Write("text.txt", "cq cq de k\n");
    }
    TempDir Dir;
};

// Spaces are not counted, so the target holds 7 characters (C Q C Q D E K). The 5 that were keyed
// are right, and 5 / 7 gives 71.4 %.
TEST_F(ScoreCommandTest, TheReportSaysTheScoreAndEachError) {
    const ToolOutcome outcome = RunTool({"score", Dir.Path("attempt.log"), "--text", "cq cq de k"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("Text:             CQ CQ DE K\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Keyed:            CQ CQ K\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("Accuracy:         71.4 % (5 of 7 characters right, 7 keyed)\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Speed:            20.0 WPM\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("\n  DE missed\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("Most often wrong: D E\n"), std::string::npos);
}

// The text file ends with a newline, yet the target still reads "CQ CQ DE K". A synthesized log is
// expected to show timing errors under a tenth of a unit.
TEST_F(ScoreCommandTest, TheJsonHoldsTheErrorsAndEachCharacter) {
    const ToolOutcome outcome =
        RunTool({"score", Dir.Path("attempt.log"), "--text-file", Dir.Path("text.txt"), "--json"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const nlohmann::json object = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(object["target"], "CQ CQ DE K");
    EXPECT_EQ(object["keyed_text"], "CQ CQ K");
    EXPECT_NEAR(object["accuracy_pct"].get<double>(), 71.43, 0.01);
    EXPECT_NEAR(object["wpm"].get<double>(), 20, 0.1);
    EXPECT_GT(object["effective_wpm"].get<double>(), 0);
    EXPECT_LT(object["timing_error_units"].get<double>(), 0.1);
    EXPECT_LT(object["worst_timing_error_units"].get<double>(), 0.1);
    ASSERT_EQ(object["errors"].size(), 1u);
    const nlohmann::json& error = object["errors"][0];
    // Index 4 counts characters without spaces: C0 Q1 C2 Q3 puts D at 4.
    EXPECT_EQ(error["index"], 4);
    EXPECT_EQ(error["expected"], "DE");
    EXPECT_EQ(error["keyed"], "");
    EXPECT_EQ(error["kind"], "missed");
    EXPECT_EQ(error["cause"], "DE missed");
    for (const char* field : {"measured_units", "ideal_units", "first_line", "last_line"})
        EXPECT_TRUE(error.contains(field)) << field;
    const nlohmann::json& characters = object["characters"];
    // One entry per distinct character, in the order of first appearance, so C comes at 0 and D at
    // 2.
    ASSERT_EQ(characters.size(), 5u); // C Q D E K
    EXPECT_EQ(characters[0]["char"], "C");
    EXPECT_EQ(characters[0]["count"], 2);
    EXPECT_EQ(characters[0]["right"], 2);
    EXPECT_EQ(characters[2]["char"], "D");
    EXPECT_EQ(characters[2]["right"], 0);
    EXPECT_TRUE(characters[2].contains("mean_error_units"));
}

// Status 1 is for inputs that were read but hold nothing usable. Status 2 is for usage errors and
// files that cannot be read.
TEST_F(ScoreCommandTest, FailuresSayWhyInOneLine) {
    Dir.Write("empty.log", "");
    Dir.Write("blank.txt", " \n");
    const std::string attempt = Dir.Path("attempt.log");
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"score", Dir.Path("empty.log"), "--text", "CQ"}, 1, "holds no key-down interval"},
        {{"score", attempt, "--text", "  "}, 1, "the text holds nothing to key"},
        {{"score", attempt, "--text-file", Dir.Path("blank.txt")}, 1, "nothing to key"},
        {{"score", attempt}, 2, "score needs --text or --text-file"},
        {{"score", attempt, "--text", "CQ", "--text-file", Dir.Path("text.txt")}, 2, "excludes"},
        {{"score", Dir.Path("missing.log"), "--text", "CQ"}, 2, "cannot read"},
        {{"score", attempt, "--text-file", Dir.Path("missing.txt")}, 2, "cannot read"},
        {{"score", "-", "--text-file", "-"}, 2, "both come from standard input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        const ToolOutcome outcome = RunTool(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("tappolog: ", 0), 0u) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        // As in the other tools, the error is a single line ending in its only newline.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "one line: " << outcome.err;
    }
}

} // namespace
