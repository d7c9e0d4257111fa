// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Trends.h"
#include "fist/Synthesis.h"
#include "summary/SessionSummarizer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <tuple>

namespace {

using namespace std::chrono;

// Whole days since 1970-01-01 for a civil date, because sys_days counts days: 1970-01-02 gives 1.
// This is the form compared with each CharacterWeek's weekStartDay.
std::int64_t DayNumber(year_month_day date) {
    return sys_days(date).time_since_epoch().count();
}

// A moment given in UTC, in ms since 1970.
std::int64_t UtcMs(year_month_day date, int hour, int minute = 0) {
    // Adds the hours and minutes to that day's midnight before converting, so 1970-01-01 at 1:30
    // gives 5 400 000.
    return duration_cast<milliseconds>(sys_days(date).time_since_epoch() + hours(hour) +
                                       minutes(minute))
        .count();
}

// Each test gets a fresh temporary directory holding its own sessions database, so no test sees
// another's sessions.
class TrendsTest : public ::testing::Test {
protected:
    // Dir is declared before library, so it is built first and its Path is valid here; library is
    // also destroyed before the directory it lives in.
    TrendsTest() : library(sessions::Library::OpenAsOwner(Dir.Path("sessions.sqlite"))) {}

    // Synthesizes a keyed log of the text with the given options and imports it, analysed by
    // Summarize, as started at utcMs. offsetS is added to UTC to get the keyer's local time (3600
    // is one hour east). Returns the new session's id, which the trend points carry as their id.
    std::int64_t ImportAt(const fist::SynthesisOptions& options, std::int64_t utcMs,
                          std::int32_t offsetS = 0, const char* text = "PARIS PARIS") {
        return library->Import(fist::SynthesizeLog(text, options), "keyed.log", utcMs, offsetS,
                               summary::Summarize);
    }

    // A session holding only the character results given, as a practice
    // attempt or a recording would leave them.
    std::int64_t SessionWith(const char* kind, std::int64_t utcMs, const std::string& character,
                             int count, std::optional<int> right, double meanErrorUnits) {
        // Writes the rows straight into the database instead of importing, so the session has no
        // keyed log, only its one character_results row, and no figures for speed or spacing.
        sessions::Statement session(library->Database(),
                                    "INSERT INTO sessions(kind, state, started_utc_ms, "
                                    "utc_offset_s) VALUES(?, 'closed', ?, 0)");
        session.Bind(1, std::string_view(kind)).Bind(2, utcMs).Run();
        // The session's id becomes the foreign key of the result row below.
        const std::int64_t id = library->Database().LastInsertId();
        sessions::Statement result(library->Database(),
                                   "INSERT INTO character_results(session_id, character, count, "
                                   "right, mean_error_units) VALUES(?, ?, ?, ?, ?)");
        result.Bind(1, id).Bind(2, character).Bind(3, std::int64_t{count});
        // An absent right count is stored as SQL NULL; the week tests show such rows are left out
        // of the right share.
        if (right)
            result.Bind(4, std::int64_t{*right});
        else
            result.BindNull(4);
        result.Bind(5, meanErrorUnits).Run();
        return id;
    }

    testing_support::TempDir Dir;
    std::unique_ptr<sessions::Library> library;
};

// Each session's figures as its analysis found them, oldest first whatever
// the order they were added in; the time zone each was keyed in kept.
TEST_F(TrendsTest, GivesEachSessionsFiguresInTimeOrder) {
    // Added out of time order (12th, 4th, 6th), so the expected order proves the points are sorted
    // by start time, not by id. -18000 is five hours west of UTC.
    const std::int64_t fast = ImportAt({.wpm = 25}, UtcMs(2024y / March / 12, 9), 3600);
    const std::int64_t slow = ImportAt({.wpm = 15}, UtcMs(2024y / March / 4, 9), 3600);
    const std::int64_t spaced =
        ImportAt({.wpm = 20, .farnsworthWpm = 12}, UtcMs(2024y / March / 6, 9), -18000);

    const std::vector<sessions::TrendPoint> points = sessions::Trends(library->Database());
    ASSERT_EQ(points.size(), 3u);
    const struct {
        std::int64_t id;
        std::int32_t offsetS;
        double wpm;
        double farnsworthWpm;
    } expected[] = {{slow, 3600, 15, 15}, {spaced, -18000, 20, 12}, {fast, 3600, 25, 25}};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const sessions::TrendPoint& point = points[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(point.id, expected[i].id);
        EXPECT_EQ(point.utcOffsetS, expected[i].offsetS);
        EXPECT_EQ(point.kind, sessions::SessionKind::Imported);
        // An assertion, so that the dereferences below are not reached when any figure is missing.
        ASSERT_TRUE(point.wpm && point.farnsworthWpm && point.dahDitRatio && point.weightPct &&
                    point.elementSpaceUnits && point.charSpaceUnits && point.wordSpaceUnits);
        EXPECT_NEAR(*point.wpm, expected[i].wpm, 0.5);
        EXPECT_NEAR(*point.farnsworthWpm, expected[i].farnsworthWpm, 0.5);
        // The synthesized hand is ideal: a dah is three dits, weight is 50% and element spaces are
        // one unit.
        EXPECT_NEAR(*point.dahDitRatio, 3, 0.05);
        EXPECT_NEAR(*point.weightPct, 50, 1);
        EXPECT_NEAR(*point.elementSpaceUnits, 1, 0.05);
        EXPECT_FALSE(point.accuracyPct) << "an imported log is no practice attempt";
    }
    // Spacing stretched for a lower effective speed shows in the spaces.
    EXPECT_NEAR(*points[0].charSpaceUnits, 3, 0.1);
    EXPECT_GT(*points[1].charSpaceUnits, 4);
    EXPECT_GT(*points[1].wordSpaceUnits, 9);
}

// One word has no word spaces, one letter no character spaces, one dit no
// element spaces: figures not measured, rather than measured as 0.
TEST_F(TrendsTest, ASpaceNeverKeyedIsMissingRatherThanZero) {
    // Each import uses default options and a text lacking some kind of space.
    ImportAt({}, UtcMs(2024y / March / 4, 9), 0, "PARIS");
    ImportAt({}, UtcMs(2024y / March / 5, 9), 0, "K");
    ImportAt({}, UtcMs(2024y / March / 6, 9), 0, "E");
    const std::vector<sessions::TrendPoint> points = sessions::Trends(library->Database());
    ASSERT_EQ(points.size(), 3u);
    // "PARIS" has character spaces but, as a single word, no word space.
    EXPECT_TRUE(points[0].charSpaceUnits);
    EXPECT_FALSE(points[0].wordSpaceUnits);
    // "K" (dah dit dah) has element spaces but, as one letter, no character space.
    EXPECT_TRUE(points[1].elementSpaceUnits);
    EXPECT_FALSE(points[1].charSpaceUnits);
    // "E" is a single dit, so it has not even an element space.
    EXPECT_FALSE(points[2].elementSpaceUnits);
}

TEST_F(TrendsTest, KeepsToTheFilter) {
    const std::int64_t early = ImportAt({.wpm = 15}, UtcMs(2024y / March / 4, 9));
    const std::int64_t middle = ImportAt({.wpm = 20}, UtcMs(2024y / March / 6, 9));
    const std::int64_t practice =
        SessionWith("practice", UtcMs(2024y / March / 7, 9), "K", 1, 1, 0);
    const std::int64_t late = ImportAt({.wpm = 25}, UtcMs(2024y / March / 12, 9));
    const struct {
        const char* name;
        sessions::ListFilter filter;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"everything", {}, {early, middle, practice, late}},
        {"imported", {.kind = sessions::SessionKind::Imported}, {early, middle, late}},
        {"practice", {.kind = sessions::SessionKind::Practice}, {practice}},
        {"since", {.sinceUtcMs = UtcMs(2024y / March / 6, 9)}, {middle, practice, late}},
        {"until", {.untilUtcMs = UtcMs(2024y / March / 6, 9)}, {early}},
        {"between",
         {.kind = sessions::SessionKind::Imported,
          .sinceUtcMs = UtcMs(2024y / March / 5, 0),
          .untilUtcMs = UtcMs(2024y / March / 13, 0)},
         {middle, late}},
    };
    for (const auto& c : cases) {
        std::vector<std::int64_t> trendIds;
        for (const sessions::TrendPoint& point : sessions::Trends(library->Database(), c.filter))
            trendIds.push_back(point.id);
        EXPECT_EQ(trendIds, c.ids) << c.name;
        // The character weeks count only the sessions the filter keeps.
        std::int64_t keyed = 0;
        // CharacterWeeks takes the same filter as Trends, so the two views always cover the same
        // sessions.
        for (const auto& week : sessions::CharacterWeeks(library->Database(), c.filter))
            keyed += week.count;
        std::int64_t expectedKeyed = 0;
        // The practice session holds one K. Each import holds the ten letters of "PARIS PARIS",
        // the space not counted.
        for (std::int64_t id : c.ids)
            expectedKeyed += id == practice ? 1 : 10; // "PARIS PARIS": ten characters
        EXPECT_EQ(keyed, expectedKeyed) << c.name;
    }
}

// Characters gather by the week (Monday to Sunday) in the keyer's local time.
TEST_F(TrendsTest, GathersEachCharacterByLocalWeek) {
    // Four sessions around the week boundary between Sunday 10 and Monday 11 March, with the local
    // time deciding the week.
    ImportAt({.wpm = 20}, UtcMs(2024y / March / 4, 9), 0, "PARIS");       // Monday
    ImportAt({.wpm = 22}, UtcMs(2024y / March / 10, 22), 0, "PARIS");     // Sunday, late
    // 23:30 UTC plus one hour is 00:30 on Monday local time, so "AT" lands in the second week.
    ImportAt({.wpm = 18}, UtcMs(2024y / March / 10, 23, 30), 3600, "AT"); // Monday, 00:30 local
    // 02:00 UTC on Monday minus four hours is 22:00 on Sunday there, so "T" lands in the first
    // week.
    ImportAt({.wpm = 18}, UtcMs(2024y / March / 11, 2), -14400, "T");     // still Sunday there

    std::map<std::tuple<std::int64_t, std::string>, std::int64_t> counts;
    for (const sessions::CharacterWeek& week : sessions::CharacterWeeks(library->Database())) {
        // Keyed by week start and character; a second row for the same pair would overwrite the
        // first.
        counts[{week.weekStartDay, week.character}] = week.count;
        EXPECT_NEAR(week.meanErrorUnits, 0, 0.05) << "an ideal hand keys every element right";
        EXPECT_FALSE(week.rightShare) << "no practice: nothing was right or wrong";
    }
    const std::int64_t first = DayNumber(2024y / March / 4), second = DayNumber(2024y / March / 11);
    const std::map<std::tuple<std::int64_t, std::string>, std::int64_t> expected = {
        {{first, "P"}, 2}, {{first, "A"}, 2}, {{first, "R"}, 2},  {{first, "I"}, 2},
        {{first, "S"}, 2}, {{first, "T"}, 1}, {{second, "A"}, 1}, {{second, "T"}, 1},
    };
    EXPECT_EQ(counts, expected);
}

// A week's mean error weighs each session by how often it keyed the
// character; the right share counts only practice attempts.
TEST_F(TrendsTest, WeighsSessionsByCountAndSharesRightOverPractice) {
    const std::int64_t monday = UtcMs(2024y / March / 4, 9);
    // K appears in two practice attempts and one recording; Q only in a recording. All four
    // sessions fall on the same Monday.
    SessionWith("practice", monday, "K", 2, 1, 0.5);
    SessionWith("practice", monday + 3'600'000, "K", 6, 6, 0.1);
    SessionWith("recording", monday + 7'200'000, "K", 4, std::nullopt, 0.35);
    SessionWith("recording", monday + 7'200'000, "Q", 4, std::nullopt, 0.2);

    const std::vector<sessions::CharacterWeek> weeks =
        sessions::CharacterWeeks(library->Database());
    // One row per character and week, K before Q.
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0].character, "K");
    EXPECT_EQ(weeks[0].weekStartDay, DayNumber(2024y / March / 4));
    EXPECT_EQ(weeks[0].count, 12);
    // Weighted by count: (1.0 + 0.6 + 1.4) / 12 = 0.25, not the plain mean of the three session
    // means.
    EXPECT_DOUBLE_EQ(weeks[0].meanErrorUnits, (2 * 0.5 + 6 * 0.1 + 4 * 0.35) / 12);
    ASSERT_TRUE(weeks[0].rightShare);
    // Only the practice attempts count: (1 + 6) right out of (2 + 6) keyed. The recording's 4 Ks
    // are left out.
    EXPECT_DOUBLE_EQ(*weeks[0].rightShare, 7.0 / 8);
    EXPECT_EQ(weeks[1].character, "Q");
    // Q was never practised, so it has no right share at all, rather than a share of 0.
    EXPECT_FALSE(weeks[1].rightShare);
}

} // namespace
