// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The sessions tool as a learner or an instructor runs it: logs imported,
// listed as text, JSON and CSV, one shown with its figures or its log, and
// the exit status of each failure.
#include "fist/Synthesis.h"
#include "sessions/Library.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using testing_support::RunTool;
using testing_support::ToolOutcome;

// Every test starts with two synthesized logs keyed at the same speed, one of "PARIS PARIS" and
// one of "CQ CQ DE K".
class SessionsCommandTest : public ::testing::Test {
protected:
    SessionsCommandTest() {
        Dir.Write("paris.log", fist::SynthesizeLog("PARIS PARIS"));
        Dir.Write("cq.log", fist::SynthesizeLog("CQ CQ DE K"));
    }

    // Puts "sessions --library <dir>/lib.sqlite" in front of the arguments, in that order, so each
    // test works on its own library in its temporary directory.
    ToolOutcome Sessions(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"sessions", "--library", Dir.Path("lib.sqlite")});
        return RunTool(arguments);
    }

    testing_support::TempDir Dir;
};

TEST_F(SessionsCommandTest, ImportedLogsAreListedAndGivenBackAsTheyWere) {
    // Sessions are numbered in the order the files are given: paris.log becomes 1 and cq.log
    // becomes 2.
    const ToolOutcome imported = Sessions({"import", Dir.Path("paris.log"), Dir.Path("cq.log")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "imported " + Dir.Path("paris.log") + " as session 1\nimported " +
                                Dir.Path("cq.log") + " as session 2\n");

    const ToolOutcome listed = Sessions({"--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const nlohmann::json sessions = nlohmann::json::parse(listed.out);
    ASSERT_EQ(sessions.size(), 2u);
    for (const nlohmann::json& session : sessions) {
        EXPECT_EQ(session["kind"], "imported");
        EXPECT_EQ(session["state"], "closed");
        // Both logs were synthesized, so the figures should show 20 wpm and a dah:dit ratio of 3.
        EXPECT_NEAR(session["figures"]["wpm"].get<double>(), 20, 0.1);
        EXPECT_NEAR(session["figures"]["dah_dit_ratio"].get<double>(), 3, 0.01);
    }

    const ToolOutcome log = Sessions({"show", "2", "--log"});
    ASSERT_EQ(log.status, 0) << log.err;
    // --log must give back the imported file's bytes unchanged.
    EXPECT_EQ(log.out, Dir.Read("cq.log"));

    const ToolOutcome shown = Sessions({"show", "1"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The report names the file by its base name only, not its full path.
    EXPECT_NE(shown.out.find("File:             paris.log\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("Dah:dit ratio:    3.00\n"), std::string::npos) << shown.out;
}

TEST_F(SessionsCommandTest, TheCsvHasARowASessionWithTheFigures) {
    ASSERT_EQ(Sessions({"import", Dir.Path("paris.log")}).status, 0);
    const ToolOutcome csv = Sessions({"--csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::string header = csv.out.substr(0, csv.out.find('\n'));
    // The header must start with these fixed columns in this order; wpm and weight_pct only need
    // to appear somewhere after them.
    EXPECT_EQ(header.rfind("id,kind,state,started,length_s,changes,source,port,title,", 0), 0u);
    EXPECT_NE(header.find(",wpm,"), std::string::npos) << header;
    EXPECT_NE(header.find(",weight_pct,"), std::string::npos) << header;
    const std::string row = csv.out.substr(header.size() + 1);
    EXPECT_EQ(row.rfind("1,imported,closed,", 0), 0u) << row;
    // The source column holds the base name of the imported file.
    EXPECT_NE(row.find(",paris.log,"), std::string::npos) << row;
}

// A keyer's session shows how the paddles were worked, in the figures and
// in the CSV's last columns.
TEST_F(SessionsCommandTest, AKeyersSessionShowsHowThePaddlesWereWorked) {
    // Session 1 is given a keyer's figures by writing them into its figures JSON with SQLite's
    // json_set, through a library opened as owner.
    ASSERT_EQ(Sessions({"import", Dir.Path("paris.log")}).status, 0);
    sessions::Library::OpenAsOwner(Dir.Path("lib.sqlite"))
        ->Database()
        .Execute("UPDATE sessions SET figures = json_set(figures, '$.paddles', "
                 "json('{\"keyer\": \"iambic-b\", \"marks\": 5, \"squeezed_pct\": 80, "
                 "\"releases\": 2, \"early_release_pct\": 0, \"late_release_pct\": 50}'))");
    const ToolOutcome shown = Sessions({"show", "1"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Each percentage is shown with one decimal place, and the release figures are given as shares
    // of the 2 releases.
    EXPECT_NE(shown.out.find("Paddles:          iambic-b, 80.0 % of the marks in a squeeze; "
                             "of 2 releases 0.0 % early, 50.0 % late\n"),
              std::string::npos)
        << shown.out;
    const std::string csv = Sessions({"--csv"}).out;
    EXPECT_NE(
        csv.find(",paddles_squeezed_pct,paddles_early_release_pct,paddles_late_release_pct\n"),
        std::string::npos)
        << csv;
    // The three paddle columns come last in the row, so 80, 0 and 50 end it just before the
    // newline.
    EXPECT_NE(csv.find(",80,0,50\n"), std::string::npos) << csv;
}

TEST_F(SessionsCommandTest, FiltersAndFailuresSayWhatWentWrong) {
    ASSERT_EQ(Sessions({"import", Dir.Path("paris.log")}).status, 0);
    // No session is of kind practice, so the list is an empty JSON array. The date filter that
    // follows keeps the import, which was made after 2000-01-01.
    EXPECT_EQ(Sessions({"--kind", "practice", "--json"}).out, "[]\n");
    EXPECT_EQ(nlohmann::json::parse(Sessions({"--since", "2000-01-01", "--json"}).out).size(), 1u);

    struct Failure {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    // A session that does not exist is status 1. A bad kind, a bad date or an unreadable file is
    // status 2.
    const Failure failures[] = {
        {{"show", "7"}, 1, "there is no session 7"},
        {{"--kind", "lesson"}, 2, "--kind lesson is not one of recording, practice, imported"},
        {{"--since", "13.12.2026"}, 2, "--since 13.12.2026 is not a date"},
        {{"import", Dir.Path("missing.log")}, 2, "cannot read"},
    };
    for (const Failure& failure : failures) {
        const ToolOutcome outcome = Sessions(failure.arguments);
        EXPECT_EQ(outcome.status, failure.status) << failure.message;
        EXPECT_NE(outcome.err.find(failure.message), std::string::npos) << outcome.err;
    }
    Dir.Write("file", "");
    // The library path runs through a regular file, so it cannot be opened, and the tool exits
    // with status 2 and names the path.
    const ToolOutcome unopened = RunTool({"sessions", "--library", Dir.Path("file") + "/lib"});
    EXPECT_EQ(unopened.status, 2);
    EXPECT_NE(unopened.err.find("cannot open the session library " + Dir.Path("file") + "/lib"),
              std::string::npos)
        << unopened.err;
}

} // namespace
