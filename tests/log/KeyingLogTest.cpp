// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "log/KeyingLog.h"
#include "log/TextLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pairs a raw line with what ReadKeyChange should return. An empty optional means the line is not
// in the time-tab-state format.
struct Case {
    const char* line;
    std::optional<keylog::KeyChange> change;
};

class ReadKeyChangeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadKeyChangeTest, ReadsLine) {
    const Case& c = GetParam();
    EXPECT_EQ(keylog::ReadKeyChange(c.line), c.change) << '"' << c.line << '"';
}

constexpr std::nullopt_t kNotALine = std::nullopt;

// The state is the single character right after the one tab, and anything after it is ignored:
// "700\t10" reads as down. A second tab, a blank or a 2 there refuses the line. A time with no
// digits, as in "word", reads as 0.
INSTANTIATE_TEST_SUITE_P(
    HandEditedLines, ReadKeyChangeTest,
    ::testing::Values(Case{"501\t1", {{501, true}}}, Case{"652\t0", {{652, false}}},
                      Case{"", kNotALine}, Case{"501 1", kNotALine}, Case{"a remark", kNotALine},
                      Case{"501\t2", kNotALine}, Case{"501\t", kNotALine},
                      Case{"501\t 1", kNotALine}, Case{"501\t\t1", kNotALine},
                      // The time: blanks, sign, digits up to the first non-digit;
                      // nothing before the log's origin.
                      Case{" 700\t1", {{700, true}}}, Case{"+700\t1", {{700, true}}},
                      Case{"-5\t1", {{0, true}}}, Case{"700ms\t0", {{700, false}}},
                      Case{"700.9\t0", {{700, false}}}, Case{"700\t1\tremark", {{700, true}}},
                      Case{"700\t10", {{700, true}}}, Case{"word\t0", {{0, false}}},
                      // No time: the blanks before it run into the state.
                      Case{"\t1", {{1, true}}}));

// Times beyond INT_MAX saturate at INT_MAX, and very negative ones stop at 0, so a 26-digit time
// still gives a change and is neither refused nor wrapped.
INSTANTIATE_TEST_SUITE_P(TimesBeyond32Bits, ReadKeyChangeTest,
                         ::testing::Values(Case{"2147483647\t1", {{INT_MAX, true}}},
                                           Case{"2147483648\t1", {{INT_MAX, true}}},
                                           Case{"99999999999999999999999999\t1", {{INT_MAX, true}}},
                                           Case{"-99999999999999999999999999\t0", {{0, false}}}));

// A NUL ends a line as it ends its time: what follows is not read.
TEST(KeyingLogTest, ALineEndsAtANul) {
    // In "5", NUL, tab, "1" the NUL comes before the tab, so no state is found and the line is
    // refused. In the second string the NUL follows a complete line, so the "x" is never read.
    EXPECT_EQ(keylog::ReadKeyChange(std::string("5\0\t1", 4)), std::nullopt);
    EXPECT_EQ(keylog::ReadKeyChange(std::string("5\t1\0x", 5)), (keylog::KeyChange{5, true}));
}

TEST(KeyingLogTest, ALogsChangesAreItsLinesInTheFormat) {
    // Of the four lines, "remark" is not in the format and is dropped, and "-3" is clamped to 0,
    // which leaves three changes.
    const keylog::TextLog log("0\t1\nremark\n50\t0\n-3\t1\n");
    const std::vector<keylog::KeyChange> changes{{0, true}, {50, false}, {0, true}};
    EXPECT_EQ(keylog::KeyChangesOf(log), changes);
    EXPECT_EQ(keylog::KeyChangesOf(log, 2),
              (std::vector<keylog::KeyChange>{{50, false}, {0, true}}));
    // LogText ends every line with a newline, and the clamped change is written as 0, not -3.
    EXPECT_EQ(keylog::LogText(changes), "0\t1\n50\t0\n0\t1\n");
}

TEST(KeyingLogTest, LinesAreWrittenAsTimeTabState) {
    EXPECT_EQ(keylog::FormatLogLine(0, 1), "0\t1");
    EXPECT_EQ(keylog::FormatLogLine(51, 0), "51\t0");
    // FormatLogLine does not clamp, so -3 is written as it stands even though ReadKeyChange reads
    // it back as 0.
    EXPECT_EQ(keylog::FormatLogLine(-3, 1), "-3\t1");
    EXPECT_EQ(keylog::FormatLogLine(INT_MAX, 0), "2147483647\t0");
}

// Each sample line must parse and then format back to exactly itself, which keeps the sample in
// the form recording writes.
TEST(KeyingLogTest, SampleIsFourteenLinesThatReadBack) {
    const std::vector<std::pair<int, int>> expected = {
        {501, 1}, {552, 0},  {602, 1},  {652, 0},  {702, 1},  {754, 0},  {804, 1},
        {855, 0}, {1102, 1}, {1152, 0}, {1202, 1}, {1355, 0}, {1403, 1}, {1455, 0}};
    std::istringstream sample(keylog::SampleKeyingLog);
    std::string line;
    std::vector<std::pair<int, int>> read;
    while (std::getline(sample, line)) {
        const std::optional<keylog::KeyChange> change = keylog::ReadKeyChange(line);
        ASSERT_TRUE(change.has_value()) << line;
        const int time = static_cast<int>(change->timeMs), state = change->down ? 1 : 0;
        read.emplace_back(time, state);
        EXPECT_EQ(line, keylog::FormatLogLine(time, state)) << "written as recording writes it";
    }
    EXPECT_EQ(read, expected);
    // The sample ends in a newline, as LogText's output does.
    EXPECT_EQ(std::string(keylog::SampleKeyingLog).back(), '\n');
}

} // namespace
