// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Session.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace sessions {

namespace {

// The names the sessions table's kind column holds; a name is matched exactly, case included.
constexpr std::pair<SessionKind, std::string_view> kKindNames[] = {
    {SessionKind::Recording, "recording"},
    {SessionKind::Practice, "practice"},
    {SessionKind::Imported, "imported"},
};

// The names of the state column, in the same form.
constexpr std::pair<SessionState, std::string_view> kStateNames[] = {
    {SessionState::Open, "open"},
    {SessionState::Closed, "closed"},
    {SessionState::Interrupted, "interrupted"},
};

// A linear search of the table; an empty view for a value it lacks.
template <class Value, std::size_t N>
std::string_view Name(const std::pair<Value, std::string_view> (&names)[N], Value value) {
    for (const auto& [named, name] : names)
        if (named == value)
            return name;
    return {};
}

// The reverse search; nullopt for a name no entry has, so an unknown name never maps to a value.
template <class Value, std::size_t N>
std::optional<Value> Named(const std::pair<Value, std::string_view> (&names)[N],
                           std::string_view name) {
    for (const auto& [value, named] : names)
        if (named == name)
            return value;
    return std::nullopt;
}

} // namespace

std::string DrillJson(const DrillTaken& drill) {
    return nlohmann::json{{"kind", drill.kind}, {"seed", drill.seed}, {"target", drill.target}}
        .dump();
}

std::optional<DrillTaken> DrillFromJson(const std::string& json) {
    if (json.empty())
        return std::nullopt;
    // Parsed without exceptions: text that is not JSON gives a discarded value, which is not an
    // object, so it comes back as nullopt.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    // Only the target is required; kind and seed keep their defaults ("" and 0) when missing or of
    // another type, so a negative or fractional seed reads as 0.
    if (!object.is_object() || !object.contains("target") || !object["target"].is_string())
        return std::nullopt;
    DrillTaken drill;
    drill.target = object["target"].get<std::string>();
    if (object.contains("kind") && object["kind"].is_string())
        drill.kind = object["kind"].get<std::string>();
    if (object.contains("seed") && object["seed"].is_number_unsigned())
        drill.seed = object["seed"].get<std::uint64_t>();
    return drill;
}

std::string_view NameOf(SessionKind kind) {
    return Name(kKindNames, kind);
}

std::string_view NameOf(SessionState state) {
    return Name(kStateNames, state);
}

std::optional<SessionKind> SessionKindNamed(std::string_view name) {
    return Named(kKindNames, name);
}

std::optional<SessionState> SessionStateNamed(std::string_view name) {
    return Named(kStateNames, name);
}

} // namespace sessions
