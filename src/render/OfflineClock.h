// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "timing/Clock.h"

#include <cstdint>

namespace render {

// The time of an offline rendering: it moves only as the rendering does, so
// the tone scheduler and the player see the mix played out at the pace of
// its samples however fast it is computed.
class OfflineClock final : public timing::Clock {
public:
    std::int64_t NowNs() const override { return nowNs_; }
    void Advance(std::int64_t ns) { nowNs_ += ns; }

private:
    std::int64_t nowNs_ = 0;
};

} // namespace render
