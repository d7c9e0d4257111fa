// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Feeds arbitrary text to the keying log reader: every line must read
// without undefined behaviour, and what it reads must keep its promises (a
// time from the log's origin up to 32 bits; a line read is written back as
// a line that reads the same).
#include "log/KeyingLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        if (const std::optional<keylog::KeyChange> change = keylog::ReadKeyChange(line)) {
            if (change->timeMs < 0 || change->timeMs > keylog::kLatestLogTimeMs)
                std::abort();
            const std::string written =
                keylog::FormatLogLine(static_cast<std::int32_t>(change->timeMs), change->down);
            if (keylog::ReadKeyChange(written) != change)
                std::abort();
        }
        begin = end + 1;
    }
    return 0;
}
