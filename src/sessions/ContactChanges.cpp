// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/ContactChanges.h"

#include <algorithm>

namespace sessions {

// Each change goes to its own paddle's list, keeping only the time and whether it closed. The
// paddle value is the index, so 0 goes to the first list and 1 to the second.
ContactsByPaddle SplitByPaddle(const std::vector<keyer::ContactChange>& contacts) {
    ContactsByPaddle byPaddle;
    for (const keyer::ContactChange& change : contacts)
        byPaddle[static_cast<std::size_t>(change.paddle)].push_back({change.atMs, change.closed});
    return byPaddle;
}

std::vector<keyer::ContactChange> MergeByTime(const ContactsByPaddle& byPaddle) {
    std::vector<keyer::ContactChange> merged;
    for (std::size_t paddle = 0; paddle < byPaddle.size(); ++paddle)
        for (const KeyChange& change : byPaddle[paddle])
            merged.push_back({static_cast<keyer::Paddle>(paddle), change.down, change.timeMs});
    // The sort is stable, and the dit list is appended before the dah list. So when both paddles
    // change in the same millisecond, the dit change stays first, and each paddle's own changes
    // keep their order.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const keyer::ContactChange& a, const keyer::ContactChange& b) {
                         return a.atMs < b.atMs;
                     });
    return merged;
}

} // namespace sessions
