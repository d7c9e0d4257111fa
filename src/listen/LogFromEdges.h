// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "listen/Listener.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace listening {

// Writes the edges heard as keying-log lines, like a recording's: the
// first key-down at time 0 and every time in whole milliseconds from it,
// rounded; a long silence is a long space, never a new origin.
class LogFromEdges {
public:
    void Add(const std::vector<HeardEdge>& edges, std::string& log);
    // The first key-down's time in the sound, once heard.
    std::optional<double> OriginSeconds() const { return origin_; }

private:
    std::optional<double> origin_;
    std::int64_t lastMs_ = 0;
};

} // namespace listening
