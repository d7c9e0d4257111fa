// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/FigureTable.h"
#include "keyer/Keyer.h"
#include "log/KeyChange.h"

#include <cstdint>
#include <span>
#include <vector>

namespace keyer {

// A paddle contact as the keyer took it, on the clock of its key changes.
struct ContactChange {
    Paddle paddle = Paddle::Dit;
    bool closed = false;
    std::int64_t atMs = 0;
};

// A mark the keyer keyed.
struct MarkTimes {
    std::int64_t downMs = 0;
    std::int64_t upMs = 0;
};

// How the paddles were worked, which the keyer's output cannot show.
struct PaddleWork {
    int marks = 0;
    // Marks keyed while both paddles were held at some moment between the
    // mark's start and the end of the element space after it.
    int squeezed = 0;
    int releases = 0;
    // A paddle let go while the mark it keyed still sounded: the hand did
    // not wait to hear its element out.
    int early = 0;
    // A paddle let go less than a unit after a read that found it still held
    // and so started another element of its own: most likely one more
    // element than was meant.
    int late = 0;

    double SqueezedPct() const { return marks == 0 ? 0 : 100.0 * squeezed / marks; }
    double EarlyPct() const { return releases == 0 ? 0 : 100.0 * early / releases; }
    double LatePct() const { return releases == 0 ? 0 : 100.0 * late / releases; }
};

// The marks of key changes in time order: each key-down to the key-up
// after it; a key-down never let up is no mark.
std::vector<MarkTimes> MarksOf(std::span<const keylog::KeyChange> changes);

// How the paddles were worked as figures, for a table and for the
// library's JSON ("squeezed_pct", "early_release_pct", "late_release_pct").
std::vector<fist::Figure> PaddleFigures(const PaddleWork& work);

// The contacts and the marks in time order, and the keyer's settings while
// they were keyed (for the unit and the element space).
PaddleWork WorkOf(const std::vector<ContactChange>& contacts, const std::vector<MarkTimes>& marks,
                  const KeyerSettings& settings);

} // namespace keyer
