// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/KeyChangeCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keylog::KeyChange;

// `name` becomes the test's name through the generator passed last to the instantiation.
struct CodecCase {
    const char* name;
    std::vector<KeyChange> changes;
};

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, GivesBackExactlyWhatWasRecorded) {
    const std::vector<KeyChange>& changes = GetParam().changes;
    const std::string packed = sessions::PackKeyChanges(changes);
    // Equality checks order, repeats and every time value, not just the count.
    EXPECT_EQ(sessions::UnpackKeyChanges(packed), changes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodecRoundTrip,
    ::testing::Values(CodecCase{"Nothing", {}},
                      CodecCase{"HandKeying", {{0, true}, {60, false}, {120, true}, {300, false}}},
                      // Delete All while recording: the time base starts again.
                      CodecCase{"Restart", {{5000, true}, {5060, false}, {3, true}, {70, false}}},
                      CodecCase{"StateRepeated",
                                {{10, false}, {20, false}, {30, true}, {30, true}}},
                      CodecCase{"Extremes",
                                {{sessions::kLatestTimeMs, true},
                                 {sessions::kEarliestTimeMs, false},
                                 {sessions::kLatestTimeMs, false}}}),
    [](const auto& info) { return info.param.name; });

// 1000 alternating changes, 150 ms apart, must pack into at most 2000 bytes.
TEST(KeyChangeCodec, HandKeyingTakesAtMostTwoBytesAChange) {
    std::vector<KeyChange> changes;
    for (int i = 0; i < 1000; ++i)
        changes.push_back({i * 150, i % 2 == 0});
    EXPECT_LE(sessions::PackKeyChanges(changes).size(), 2000u);
}

// What a damaged chunk may hold: a number cut short, one longer than any
// number, a time beyond what a log holds.
TEST(KeyChangeCodec, ADamagedChunkIsRefusedNotMisread) {
    const std::string cutShort("\x80", 1);
    const std::string tooLong(11, '\xff');
    // Two packings of the same single change are joined end to end. The joined chunk must be
    // refused as a whole, not read as two changes.
    std::string beyond = sessions::PackKeyChanges({{sessions::kLatestTimeMs, true}});
    beyond += sessions::PackKeyChanges({{sessions::kLatestTimeMs, true}});
    // A refused chunk gives nullopt, never a partial list.
    for (const std::string& chunk : {cutShort, tooLong, beyond})
        EXPECT_EQ(sessions::UnpackKeyChanges(chunk), std::nullopt);
}

} // namespace
