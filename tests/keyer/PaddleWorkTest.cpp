// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "keyer/PaddleWork.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using keyer::Paddle;

constexpr Paddle D = Paddle::Dit;
constexpr Paddle H = Paddle::Dah;

// The marks the keyer itself keys from a timeline of contacts.
class Marks final : public keyer::EdgeSink {
public:
    void KeyChanged(const keyer::KeyEdge& edge) override {
        if (edge.down && !down_)
            marks.push_back({edge.atMs, 0});
        else if (!edge.down)
            marks.back().upMs = edge.atMs;
        down_ = edge.down;
    }
    std::vector<keyer::MarkTimes> marks;

private:
    bool down_ = false;
};

keyer::PaddleWork WorkOf(const std::vector<keyer::ContactChange>& contacts) {
    const keyer::KeyerSettings settings{.mode = keyer::Mode::IambicA, .wpm = 20};
    keyer::Keyer keyer(settings);
    Marks marks;
    for (const keyer::ContactChange& change : contacts)
        keyer.PaddleChanged(change.paddle, change.closed, change.atMs, marks);
    keyer.RunUntil(100'000, marks);
    return keyer::WorkOf(contacts, marks.marks, settings);
}

// At 20 WPM: a unit, a dit and a space 60 ms, a dah 180; the paddles are
// read 120 ms after a dit starts and 240 ms after a dah.
TEST(PaddleWorkTest, SqueezesAndEarlyAndLateReleasesAreCounted) {
    const struct {
        const char* hand;
        std::vector<keyer::ContactChange> contacts;
        int marks, squeezed, releases, early, late;
    } cases[] = {
        {"a dit heard out, let go before the read", {{D, true, 0}, {D, false, 100}}, 1, 0, 1, 0, 0},
        {"a dit let go while it sounds", {{D, true, 0}, {D, false, 10}}, 1, 0, 1, 1, 0},
        {"held a hair past the read: a second dit", {{D, true, 0}, {D, false, 130}}, 2, 0, 1, 0, 1},
        {"held well past the read: the second dit meant",
         {{D, true, 0}, {D, false, 230}},
         2,
         0,
         1,
         0,
         0},
        {"a dah tapped during a dit: the dit's mark was squeezed",
         {{D, true, 0}, {H, true, 20}, {H, false, 40}, {D, false, 100}},
         2,
         1,
         2,
         0,
         0},
        // Let go 20 ms after the read that began the second dah.
        {"a squeeze held through four elements, a hair too long",
         {{D, true, 0}, {H, true, 10}, {D, false, 500}, {H, false, 500}},
         4,
         4,
         2,
         0,
         1},
    };
    for (const auto& c : cases) {
        const keyer::PaddleWork work = WorkOf(c.contacts);
        EXPECT_EQ(work.marks, c.marks) << c.hand;
        EXPECT_EQ(work.squeezed, c.squeezed) << c.hand;
        EXPECT_EQ(work.releases, c.releases) << c.hand;
        EXPECT_EQ(work.early, c.early) << c.hand;
        EXPECT_EQ(work.late, c.late) << c.hand;
    }
}

TEST(PaddleWorkTest, NothingKeyedIsNoDivisionByZero) {
    const keyer::PaddleWork work = keyer::WorkOf({}, {}, {});
    EXPECT_EQ(work.SqueezedPct(), 0);
    EXPECT_EQ(work.EarlyPct(), 0);
    EXPECT_EQ(work.LatePct(), 0);
}

} // namespace
