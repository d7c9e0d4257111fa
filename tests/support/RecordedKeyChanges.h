// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/KeyChange.h"
#include "support/RecordedChanges.h"

#include <cstdint>
#include <utility>

namespace testing_support {

// A key change listener that keeps every change it is told of, for tests
// that watch a key without a window around them.
class RecordedKeyChanges final : public keylog::KeyChangeListener,
                                 public RecordedChanges<std::pair<bool, std::uint32_t>> {
public:
    using Change = std::pair<bool, std::uint32_t>; // down, elapsed ms

    void KeyChanged(keylog::KeyChange change) override {
        Keep({change.down, static_cast<std::uint32_t>(change.timeMs)});
    }
};

} // namespace testing_support
