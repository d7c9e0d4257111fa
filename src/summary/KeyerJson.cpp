// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "summary/KeyerJson.h"

#include <nlohmann/json.hpp>

namespace summary {

// Writes the same four names that KeyerFromJson reads back, with the mode written as its name.
std::string KeyerJson(const keyer::KeyerSettings& settings) {
    return nlohmann::json{{"mode", std::string(keyer::NameOf(settings.mode))},
                          {"wpm", settings.wpm},
                          {"weight_pct", settings.weightPct},
                          {"dah_dit_ratio", settings.dahDitRatio}}
        .dump();
}

std::optional<keyer::KeyerSettings> KeyerFromJson(const std::string& json) {
    if (json.empty())
        return std::nullopt;
    // Parsing runs with exceptions off. Invalid text gives a discarded value that is not an
    // object, so the next check returns nullopt.
    const nlohmann::json object = nlohmann::json::parse(json, nullptr, false);
    if (!object.is_object() || !object.contains("mode") || !object["mode"].is_string())
        return std::nullopt;
    // An unknown mode name makes the whole object unreadable.
    const std::optional<keyer::Mode> mode = keyer::ModeNamed(object["mode"].get<std::string>());
    if (!mode)
        return std::nullopt;
    keyer::KeyerSettings settings;
    settings.mode = *mode;
    // A number that is absent or not numeric keeps the KeyerSettings default. The whole result
    // then passes through keyer::Clamped.
    auto number = [&](const char* name, double& value) {
        if (object.contains(name) && object[name].is_number())
            value = object[name].get<double>();
    };
    number("wpm", settings.wpm);
    number("weight_pct", settings.weightPct);
    number("dah_dit_ratio", settings.dahDitRatio);
    return keyer::Clamped(settings);
}

} // namespace summary
