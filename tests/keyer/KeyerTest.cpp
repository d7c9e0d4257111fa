// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "keyer/Keyer.h"
#include "fist/MorseTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using keyer::Mode;
using keyer::Paddle;

// A paddle change of a timeline: at ms, this paddle closes or opens.
struct Change {
    std::int64_t atMs;
    Paddle paddle;
    bool closed;
};

constexpr Paddle D = Paddle::Dit;
constexpr Paddle H = Paddle::Dah; // "dah"

// Every edge, checking as it goes that a planned key-up is kept unless a
// contact took the key over.
class Recorder final : public keyer::EdgeSink {
public:
    void KeyChanged(const keyer::KeyEdge& edge) override {
        if (edge.down && down_) {
            planned_ = -1; // the key stays down past the plan
            return;
        }
        if (!edge.down && planned_ >= 0) {
            EXPECT_EQ(edge.atMs, planned_) << "a key-up away from its plan";
        }
        down_ = edge.down;
        planned_ = edge.down ? edge.plannedUpMs : -1;
        edges.push_back(edge);
    }

    // "0-60 120-300": each mark from its key-down to its key-up.
    std::string Marks() const {
        std::string text;
        for (const keyer::KeyEdge& edge : edges)
            text += edge.down ? (text.empty() ? "" : " ") + std::to_string(edge.atMs)
                              : "-" + std::to_string(edge.atMs);
        return text;
    }

    std::vector<keyer::KeyEdge> edges;

private:
    bool down_ = false;
    std::int64_t planned_ = -1;
};

std::string Keyed(Mode mode, const std::vector<Change>& timeline, double wpm = 20) {
    keyer::Keyer keyer({.mode = mode, .wpm = wpm});
    Recorder recorder;
    for (const Change& change : timeline)
        keyer.PaddleChanged(change.paddle, change.closed, change.atMs, recorder);
    keyer.RunUntil(1'000'000, recorder);
    EXPECT_EQ(keyer.NextDueMs(), keyer::Keyer::kNever) << "at rest at the end";
    return recorder.Marks();
}

// At 20 WPM: a dit and every space 60 ms, a dah 180 ms; an element and its
// space end 120 ms (dit) or 240 ms (dah) after it starts.
struct Case {
    const char* rule;
    Mode mode;
    std::vector<Change> timeline;
    const char* marks;
};

TEST(KeyerTest, TheRulesOfEachModeTimelineByTimeline) {
    const Case cases[] = {
        // Rule 1 and 2: a tap starts an element at once, which runs whole.
        {"tap", Mode::IambicA, {{0, D, true}, {10, D, false}}, "0-60"},
        {"tap later", Mode::IambicB, {{1005, H, true}, {1010, H, false}}, "1005-1185"},
        // Rule 4, same paddle held: repeats while held at each space's end.
        {"dit held", Mode::IambicA, {{0, D, true}, {130, D, false}}, "0-60 120-180"},
        {"dah held", Mode::IambicB, {{0, H, true}, {250, H, false}}, "0-180 240-420"},
        // Rule 5: let go at the very end of the space: read as let go.
        {"release at the read", Mode::IambicA, {{0, D, true}, {120, D, false}}, "0-60"},
        {"press at the read",
         Mode::IambicA,
         {{0, D, true}, {20, D, false}, {120, H, true}, {125, H, false}},
         "0-60 120-300"},
        // Rule 3, memory: the opposite paddle tapped during an element is sent after it.
        {"dah tapped in a dit, A",
         Mode::IambicA,
         {{0, D, true}, {20, H, true}, {40, H, false}, {50, D, false}},
         "0-60 120-300"},
        {"dah tapped in a dit's space, B",
         Mode::IambicB,
         {{0, D, true}, {10, D, false}, {90, H, true}, {100, H, false}},
         "0-60 120-300"},
        {"dit tapped in a dah, ultimatic",
         Mode::Ultimatic,
         {{0, H, true}, {100, D, true}, {110, D, false}, {200, H, false}},
         "0-180 240-300"},
        // The same paddle tapped again during its own element is not remembered.
        {"dit tapped twice",
         Mode::IambicB,
         {{0, D, true}, {10, D, false}, {30, D, true}, {40, D, false}},
         "0-60"},
        // A squeeze alternates; released during a dah, A ends with the dah,
        // B adds the dit that was held as the dah began.
        {"squeeze released in a dah, A",
         Mode::IambicA,
         {{0, D, true}, {30, H, true}, {150, D, false}, {160, H, false}},
         "0-60 120-300"},
        {"squeeze released in a dah, B",
         Mode::IambicB,
         {{0, D, true}, {30, H, true}, {150, D, false}, {160, H, false}},
         "0-60 120-300 360-420"},
        {"long squeeze, A",
         Mode::IambicA,
         {{0, D, true}, {10, H, true}, {700, D, false}, {700, H, false}},
         "0-60 120-300 360-420 480-660"},
        {"long squeeze, B",
         Mode::IambicB,
         {{0, D, true}, {10, H, true}, {700, D, false}, {700, H, false}},
         "0-60 120-300 360-420 480-660 720-780"},
        // A squeeze begun and ended within one dit: the dah is sent in both.
        {"squeeze inside a dit, A",
         Mode::IambicA,
         {{0, D, true}, {20, H, true}, {50, H, false}, {55, D, false}},
         "0-60 120-300"},
        // B's extra element is one: the paddle held as it began is not held
        // as the extra one begins.
        {"squeeze released in a dit, B",
         Mode::IambicB,
         {{0, H, true}, {30, D, true}, {250, H, false}, {260, D, false}},
         "0-180 240-300 360-540"},
        // Ultimatic: while both are held the one pressed last repeats; let
        // go of it and the other takes over.
        {"ultimatic",
         Mode::Ultimatic,
         {{0, D, true}, {130, H, true}, {600, H, false}, {800, D, false}},
         "0-60 120-180 240-420 480-660 720-780"},
        {"same timeline, B",
         Mode::IambicB,
         {{0, D, true}, {130, H, true}, {600, H, false}, {800, D, false}},
         "0-60 120-180 240-420 480-540 600-780 840-900"},
        // Bug: dits while the dit paddle is held, the dah contact keys directly.
        {"bug dits", Mode::Bug, {{0, D, true}, {250, D, false}}, "0-60 120-180 240-300"},
        {"bug dah", Mode::Bug, {{400, H, true}, {700, H, false}}, "400-700"},
        {"bug dah over a dit",
         Mode::Bug,
         {{0, D, true}, {10, D, false}, {30, H, true}, {200, H, false}},
         "0-200"},
        {"bug dah inside a dit",
         Mode::Bug,
         {{0, D, true}, {10, D, false}, {20, H, true}, {30, H, false}},
         "0-60"},
        // Straight: the dit contact is the key; the dah contact does nothing.
        {"straight",
         Mode::Straight,
         {{0, D, true}, {75, D, false}, {100, H, true}, {300, H, false}},
         "0-75"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Keyed(c.mode, c.timeline), c.marks) << c.rule;
}

TEST(KeyerTest, SpeedChangesTakeEffectWithTheNextElement) {
    keyer::Keyer keyer({.mode = Mode::IambicB, .wpm = 20});
    Recorder recorder;
    keyer.PaddleChanged(D, true, 0, recorder);
    keyer.RunUntil(70, recorder);
    keyer.Configure({.mode = Mode::IambicB, .wpm = 40}); // during the first dit's space
    keyer.PaddleChanged(D, false, 170, recorder);
    keyer.RunUntil(900, recorder);
    EXPECT_EQ(recorder.Marks(), "0-60 120-150");

    // A new mode waits for rest: the dits go on as iambic until let go.
    keyer.PaddleChanged(D, true, 1000, recorder);
    keyer.Configure({.mode = Mode::Straight, .wpm = 40});
    keyer.PaddleChanged(D, false, 1100, recorder);
    keyer.PaddleChanged(D, true, 1200, recorder);
    keyer.PaddleChanged(D, false, 1201, recorder);
    keyer.RunUntil(10'000, recorder);
    EXPECT_EQ(recorder.Marks(), "0-60 120-150 1000-1030 1060-1090 1200-1201");
}

// Held for thousands of elements at a speed whose unit is no whole number
// of ms, every edge is the nearest ms to its exact time: no drift.
TEST(KeyerTest, LongRunsKeepTheSetSpeedToTheMillisecond) {
    for (const double wpm : {13.0, 27.0, 60.0}) {
        for (const Paddle paddle : {D, H}) {
            keyer::Keyer keyer(
                {.mode = Mode::IambicA, .wpm = wpm, .weightPct = 55, .dahDitRatio = 3.3});
            Recorder recorder;
            keyer.PaddleChanged(paddle, true, 0, recorder);
            keyer.RunUntil(3'600'000, recorder);
            const auto lengths = fist::timing::WeightedElements(fist::timing::UnitMs(wpm), 55, 3.3);
            const double mark = paddle == D ? lengths.dit : lengths.dah;
            const double period = mark + lengths.elementSpace;
            ASSERT_GT(recorder.edges.size(), 10'000u);
            for (std::size_t i = 0; i < recorder.edges.size(); ++i) {
                const double exact = static_cast<double>(i / 2) * period + (i % 2 ? mark : 0);
                ASSERT_EQ(recorder.edges[i].atMs, std::llround(exact)) << wpm << " WPM, edge " << i;
            }
        }
    }
}

TEST(KeyerTest, SettingsOutsideTheirRangesAreHeldToThem) {
    const keyer::KeyerSettings held = keyer::Clamped(
        {.mode = static_cast<Mode>(17), .wpm = 500, .weightPct = NAN, .dahDitRatio = 1});
    EXPECT_EQ(held.mode, Mode::IambicB);
    EXPECT_EQ(held.wpm, keyer::kFastestWpm);
    EXPECT_EQ(held.weightPct, 50);
    EXPECT_EQ(held.dahDitRatio, keyer::kLowestDahDitRatio);
    for (const Mode mode :
         {Mode::Straight, Mode::IambicA, Mode::IambicB, Mode::Ultimatic, Mode::Bug})
        EXPECT_EQ(keyer::ModeNamed(keyer::NameOf(mode)), mode);
    EXPECT_FALSE(keyer::ModeNamed("iambic"));
}

} // namespace
