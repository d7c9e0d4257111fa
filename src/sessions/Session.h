// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sessions {

enum class SessionKind { Recording, Practice, Imported };
enum class SessionState { Open, Closed, Interrupted };

// As the library and the command line write them: "recording", "open".
std::string_view NameOf(SessionKind kind);
std::string_view NameOf(SessionState state);
std::optional<SessionKind> SessionKindNamed(std::string_view name);
std::optional<SessionState> SessionStateNamed(std::string_view name);

// The drill a practice attempt keyed.
struct DrillTaken {
    std::string kind; // as the command line names it: "koch"
    std::uint64_t seed = 0;
    std::string target;
};

// A drill as the library keeps it: a JSON object {kind, seed, target}; and
// back, nullopt where it cannot be read.
std::string DrillJson(const DrillTaken& drill);
std::optional<DrillTaken> DrillFromJson(const std::string& json);

// One session as the list shows it.
struct SessionSummary {
    std::int64_t id = 0;
    SessionKind kind = SessionKind::Recording;
    SessionState state = SessionState::Open;
    std::int64_t startedUtcMs = 0;
    std::int32_t utcOffsetS = 0; // local time minus UTC when it started
    std::optional<std::int64_t> endedUtcMs;
    std::string source; // the key source
    std::string port;
    std::string title; // an imported file's name
    std::int64_t changes = 0;
    std::int64_t lengthMs = 0; // from the first key change to the last
    std::optional<double> wpm;
    std::optional<double> accuracyPct; // practice only
};

// And what it holds beyond that, as JSON objects ("" where none).
struct SessionDetail {
    SessionSummary summary;
    std::string figuresJson;
    std::string drillJson;
    std::string scoreJson;
};

} // namespace sessions
