// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "log/KeyingLog.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

namespace keylog {

// Lines of a time in milliseconds, a tab, and the key's state, the times rising and the state
// alternating from 1, each ending in a newline as LogText writes them.
const char* const SampleKeyingLog = "501\t1\n"
                                    "552\t0\n"
                                    "602\t1\n"
                                    "652\t0\n"
                                    "702\t1\n"
                                    "754\t0\n"
                                    "804\t1\n"
                                    "855\t0\n"
                                    "1102\t1\n"
                                    "1152\t0\n"
                                    "1202\t1\n"
                                    "1355\t0\n"
                                    "1403\t1\n"
                                    "1455\t0\n";

// Gives the line without its newline; callers add it. FormatLogLine(501, 1) gives "501\t1". The 32
// bytes hold even two of the most negative 32-bit values with the tab (23 characters).
std::string FormatLogLine(std::int32_t timeMs, std::int32_t state) {
    char line[32];
    std::snprintf(line, sizeof line, "%d\t%d", static_cast<int>(timeMs), static_cast<int>(state));
    return line;
}

namespace {

bool IsLogWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::int32_t ClampToInt32(std::int64_t value) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < lowest ? lowest : (value > highest ? highest : value));
}

// Reads an optional sign and the digits after any leading white space, stopping at the first other
// character, normally the tab. No digits read as 0.
std::int32_t ReadLogTime(const char* text) {
    while (IsLogWhiteSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Accumulated in 64 bits and capped just past the 32-bit range, so a time
    // of any length saturates instead of overflowing.
    constexpr std::int64_t cap = std::int64_t{1} << 32;
    std::int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        // Capping at 2^32 keeps the next multiplication by 10 far inside 64 bits; "99999999999"
        // ends at 2147483647 after the clamp.
        if (magnitude > cap)
            magnitude = cap;
    }
    return ClampToInt32(negative ? -magnitude : magnitude);
}

} // namespace

// Only the character right after the first tab is checked; anything after it is ignored. "-5\t1"
// passes and its time is raised to 0 below.
std::optional<KeyChange> ReadKeyChange(const std::string& line) {
    // A line is read up to a NUL in it, as the time is.
    const std::string_view text(line.c_str());
    const std::size_t tab = text.find('\t');
    if (tab == std::string_view::npos || tab + 1 >= text.size() ||
        (text[tab + 1] != '0' && text[tab + 1] != '1'))
        return std::nullopt;
    return KeyChange{std::max<std::int64_t>(0, ReadLogTime(line.c_str())), text[tab + 1] == '1'};
}

std::vector<KeyChange> KeyChangesOf(const LogSource& log, int firstLine) {
    std::vector<KeyChange> changes;
    const int count = log.Count();
    // A negative first line starts at 0; lines that do not parse are skipped, not stopped at.
    for (int line = std::max(firstLine, 0); line < count; ++line)
        if (const std::optional<KeyChange> change = ReadKeyChange(log.Line(line)))
            changes.push_back(*change);
    return changes;
}

std::string LogText(std::span<const KeyChange> changes) {
    std::string text;
    // Ten bytes a line is an estimate; longer lines only make the string grow.
    text.reserve(changes.size() * 10);
    for (const KeyChange& change : changes)
        text += FormatLogLine(static_cast<std::int32_t>(change.timeMs), change.down ? 1 : 0) + "\n";
    return text;
}

} // namespace keylog
