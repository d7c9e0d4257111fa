// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Feeds arbitrary bytes to the session library's reader of stored key
// changes, as a damaged or tampered file may hold them: a chunk is read
// without undefined behaviour or refused, and what is read packs back to
// the same bytes' changes and reads the same again, every time within a
// log's times.
#include "sessions/KeyChangeCodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view chunk(reinterpret_cast<const char*>(data), size);
    const auto changes = sessions::UnpackKeyChanges(chunk);
    if (!changes)
        return 0;
    for (const keylog::KeyChange& change : *changes)
        if (change.timeMs < sessions::kEarliestTimeMs || change.timeMs > sessions::kLatestTimeMs)
            std::abort();
    if (sessions::UnpackKeyChanges(sessions::PackKeyChanges(*changes)) != changes)
        std::abort();
    return 0;
}
