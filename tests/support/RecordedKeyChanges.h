// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "key/KeyChangeListener.h"
#include "support/RecordedChanges.h"

#include <cstdint>
#include <utility>

namespace testing_support {

// A key change listener that keeps every change it is told of, for tests
// that watch a key without a window around them.
class RecordedKeyChanges final : public key::KeyChangeListener,
                                 public RecordedChanges<std::pair<bool, std::uint32_t>> {
public:
    using Change = std::pair<bool, std::uint32_t>; // down, elapsed ms

    void KeyChanged(bool down, std::uint32_t elapsedMs) override { Keep({down, elapsedMs}); }
};

} // namespace testing_support
