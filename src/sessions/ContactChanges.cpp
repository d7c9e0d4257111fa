// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/ContactChanges.h"

#include <algorithm>

namespace sessions {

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
    std::stable_sort(merged.begin(), merged.end(),
                     [](const keyer::ContactChange& a, const keyer::ContactChange& b) {
                         return a.atMs < b.atMs;
                     });
    return merged;
}

std::vector<keyer::KeyedMark> MarksOf(const std::vector<KeyChange>& changes) {
    std::vector<keyer::KeyedMark> marks;
    bool down = false;
    for (const KeyChange& change : changes) {
        if (change.down && !down)
            marks.push_back({change.timeMs, change.timeMs});
        else if (!change.down && down)
            marks.back().upMs = change.timeMs;
        down = change.down;
    }
    if (down)
        marks.pop_back(); // never let up: no whole mark
    return marks;
}

} // namespace sessions
