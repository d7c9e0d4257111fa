// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Feeds arbitrary bytes to the fist analysis as a keying log: any file a
// person opens must analyse without undefined behaviour, its text must keep
// its shape (words separated by one space, none at either end), and the
// analysis must depend on the log alone, so a second one reads the same.
#include "fist/Analysis.h"
#include "log/TextLog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fist::Analysis analysis = fist::Analyze(keylog::TextLog(text));
    const std::string& decoded = analysis.text;
    if (!decoded.empty() && (decoded.front() == ' ' || decoded.back() == ' '))
        std::abort();
    if (decoded.find("  ") != std::string::npos)
        std::abort();
    if (fist::Analyze(keylog::TextLog(text)).text != decoded)
        std::abort();
    return 0;
}
