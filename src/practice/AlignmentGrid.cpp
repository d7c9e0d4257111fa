// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practice/AlignmentGrid.h"

#include <algorithm>

namespace practice {

namespace {

// The band of elements around the cheapest cell of the row before that each
// mark is aligned within: 128 elements either way is some 40 characters, so
// a word or two skipped, repeated or keyed in addition, or a late start stay
// inside it. For very long logs the band narrows so that the back-pointers
// (two bytes a cell) stay within kMostCells.
constexpr int kWidestBand = 128;
constexpr int kNarrowestBand = 24;
constexpr std::size_t kMostCells = std::size_t{1} << 26;

} // namespace

Cheapest RowView::CheapestAt(int j) const {
    Cheapest cheapest;
    for (const State state : kAllStates)
        if (const float cost = Cost(j, state); cost < cheapest.cost)
            cheapest = {cost, state};
    return cheapest;
}

AlignmentGrid::AlignmentGrid(int marks, int elements)
    : elements_(elements),
      band_(static_cast<int>(std::clamp<std::size_t>(
          kMostCells / (static_cast<std::size_t>(marks) + 1) / 2, kNarrowestBand, kWidestBand))),
      stride_(2 * static_cast<std::size_t>(band_) + 1), rows_(static_cast<std::size_t>(marks) + 1),
      reached_(rows_.size() * stride_) {}

void AlignmentGrid::StartRow(int i) {
    Row& row = rows_[static_cast<std::size_t>(i)];
    const int centre = i == 0 ? band_ : bestAt_;
    row.lo = std::max(0, centre - band_);
    row.hi = std::min(elements_, centre + band_);
    for (std::vector<float>& costs : CostsOf(i))
        costs.assign(static_cast<std::size_t>(row.hi - row.lo + 1), kInfinite);
    bestOfRow_ = kInfinite;
    bestAt_ = row.lo;
}

RowView AlignmentGrid::View(int i) const {
    RowView view{Lo(i), Hi(i), {}};
    const auto& costs = kept_[static_cast<std::size_t>(i) % kept_.size()];
    for (const State state : kAllStates)
        view.of[Index(state)] = costs[Index(state)].data();
    return view;
}

} // namespace practice
