// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/AlignmentWays.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace practice {

inline constexpr float kInfinite = std::numeric_limits<float>::infinity();

// A cell's cheapest state and its cost.
struct Cheapest {
    float cost = kInfinite;
    State state = State::Other;
};

// The costs of one row's cells in each state, as the rows after it read
// them: infinite outside the row's band.
struct RowView {
    int lo = 0;
    int hi = -1;
    std::array<const float*, kStates> of{};

    float Cost(int j, State state) const {
        return j >= lo && j <= hi ? of[Index(state)][j - lo] : kInfinite;
    }
    Cheapest CheapestAt(int j) const;
};

// The cells the alignment weighs: for each mark (row) a band of the text's
// elements around the cheapest cell of the row before, the costs of the
// latest rows in each state, and how every cell was reached.
class AlignmentGrid {
public:
    // Rows 0 to marks (before the first mark and after each), elements 0
    // to elements (before the first element and after each).
    AlignmentGrid(int marks, int elements);

    // Places row i's band and sets its costs infinite. Rows go in order.
    void StartRow(int i);
    int Lo(int i) const { return rows_[static_cast<std::size_t>(i)].lo; }
    int Hi(int i) const { return rows_[static_cast<std::size_t>(i)].hi; }

    // Row i, one of the latest, as rows after it read it.
    RowView View(int i) const;
    // The cell's costs and back-pointers, of the row being filled.
    void Set(int i, int j, const std::array<float, kStates>& costs, Way way) {
        std::array<std::vector<float>, kStates>& row = CostsOf(i);
        const auto at = static_cast<std::size_t>(j - Lo(i));
        float cheapest = kInfinite;
        for (const State state : kAllStates) {
            row[Index(state)][at] = costs[Index(state)];
            cheapest = std::min(cheapest, costs[Index(state)]);
        }
        reached_[Cell(i, j)] = way;
        if (cheapest < bestOfRow_) {
            bestOfRow_ = cheapest;
            bestAt_ = j;
        }
    }
    Way WayAt(int i, int j) const { return reached_[Cell(i, j)]; }

    // The rows whose costs are kept: a character keyed in addition reaches
    // back that many.
    static constexpr int kRowsKept = kLongestExtraCharacter + 1;

private:
    struct Row {
        int lo = 0;
        int hi = -1;
    };
    std::size_t Cell(int i, int j) const {
        return static_cast<std::size_t>(i) * stride_ + static_cast<std::size_t>(j - Lo(i));
    }
    std::array<std::vector<float>, kStates>& CostsOf(int i) {
        return kept_[static_cast<std::size_t>(i) % kept_.size()];
    }

    int elements_ = 0;
    int band_ = 0;
    std::size_t stride_ = 0;
    std::vector<Row> rows_;
    std::vector<Way> reached_; // row after row
    std::array<std::array<std::vector<float>, kStates>, kRowsKept> kept_;
    float bestOfRow_ = kInfinite; // of the row being filled, and where it lies
    int bestAt_ = 0;
};

} // namespace practice
