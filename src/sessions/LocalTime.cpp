// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/LocalTime.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace sessions {

namespace {

// Shifts the instant by the offset and breaks it down as UTC, so the fields read as the session's
// local clock whatever zone this process runs in: 3 600 000 ms with an offset of 3600 gives 02:00.
std::string Formatted(std::int64_t utcMs, std::int32_t offsetS, const char* format) {
    const std::time_t local = static_cast<std::time_t>(utcMs / 1000 + offsetS);
    std::tm parts{};
    gmtime_r(&local, &parts);
    char text[48];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

} // namespace

std::string LocalTimeText(std::int64_t utcMs, std::int32_t offsetS) {
    return Formatted(utcMs, offsetS, "%Y-%m-%d %H:%M");
}

std::string LocalTimeWithOffset(std::int64_t utcMs, std::int32_t offsetS) {
    char zone[16];
    // The sign is taken apart from the size of the offset: -16200 s gives 270 minutes, written
    // "-04:30".
    const int minutes = std::abs(offsetS) / 60;
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offsetS < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return Formatted(utcMs, offsetS, "%Y-%m-%dT%H:%M:%S") + zone;
}

} // namespace sessions
