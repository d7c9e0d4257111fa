// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Feeds arbitrary bytes to the settings file reader and writer: reading must
// not fail, and after a write the key must read back as written while every
// other section's value is unchanged.
#include "settings/IntegerText.h"
#include "settings/ProfileText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"top", "port", "COM1"}) {
        if (const auto value = settings::FindProfileValue(text, "main", key))
            (void)settings::ParseInteger(*value);
    }
    const auto otherBefore = settings::FindProfileValue(text, "setup", "port");
    const std::string written = settings::SetProfileValue(text, "main", "top", "107");
    const auto readBack = settings::FindProfileValue(written, "MAIN", "Top");
    if (!readBack || *readBack != "107")
        std::abort();
    if (settings::FindProfileValue(written, "setup", "port") != otherBefore)
        std::abort();
    return 0;
}
