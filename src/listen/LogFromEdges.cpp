// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "listen/LogFromEdges.h"

#include "log/KeyingLog.h"

#include <algorithm>
#include <cmath>

namespace listening {

void LogFromEdges::Add(const std::vector<HeardEdge>& edges, std::string& log) {
    for (const HeardEdge& edge : edges) {
        if (!origin_) {
            if (!edge.down)
                continue; // a key let up before any was heard down
            origin_ = edge.Seconds();
        }
        // Never before the line above; past the format's latest time a
        // line stays at it (24.8 days of sound).
        const auto ms = std::clamp<std::int64_t>(std::llround((edge.Seconds() - *origin_) * 1000),
                                                 lastMs_, keylog::kLatestLogTimeMs);
        lastMs_ = ms;
        log += keylog::FormatLogLine(static_cast<std::int32_t>(ms), edge.down ? 1 : 0) + "\n";
    }
}

} // namespace listening
