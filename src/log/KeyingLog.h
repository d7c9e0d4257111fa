// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/KeyChange.h"
#include "log/LogSource.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keylog {

// The keying log: one line per key change, "time<TAB>state", the time in
// milliseconds from the recording's origin and the state 1 (down) or 0 (up).

// The latest time a line holds (a signed 32-bit count of milliseconds,
// about 24.8 days); a longer time is read as this.
constexpr std::int64_t kLatestLogTimeMs = 2'147'483'647;

// The log a new window starts with: fourteen lines, each ended by a line break.
extern const char* const SampleKeyingLog;

// One line as recording writes it.
std::string FormatLogLine(std::int32_t timeMs, std::int32_t state);

// Reads one line: nullopt when it is not in the format (no TAB, or no
// "0"/"1" right after the first TAB). The time is read from the start of
// the line after white space, with an optional sign, up to the first
// non-digit; a time too long for 32 bits saturates at the nearest 32-bit
// value, and a time before 0 reads as 0, the log's origin.
std::optional<KeyChange> ReadKeyChange(const std::string& line);

// Every line of a log in the format from firstLine on, in order; the
// others are passed over.
std::vector<KeyChange> KeyChangesOf(const LogSource& log, int firstLine = 0);

// The changes as a log's text, a line each, each ended by a line break.
std::string LogText(std::span<const KeyChange> changes);

} // namespace keylog
