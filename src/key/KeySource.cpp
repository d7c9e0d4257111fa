// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "key/KeySource.h"

#include <array>
#include <utility>

namespace key {

namespace {

// The one table both lookups read, so a source and its settings name stay paired in both
// directions; a source added to the enum needs a row here and a larger count.
constexpr std::array<std::pair<KeySource, std::string_view>, 4> kNames{{
    {KeySource::SerialKey, "serial-key"},
    {KeySource::SerialPaddle, "serial-paddle"},
    {KeySource::Keyboard, "keyboard"},
    {KeySource::SoundInput, "sound-input"},
}};

} // namespace

std::string_view NameOf(KeySource source) {
    for (const auto& [named, name] : kNames)
        if (named == source)
            return name;
    // A value with no row falls back to the first row's name.
    return kNames.front().second;
}

std::optional<KeySource> KeySourceNamed(std::string_view name) {
    for (const auto& [source, named] : kNames)
        if (named == name)
            return source;
    // Names match exactly and case-sensitively; any other text gives no source.
    return std::nullopt;
}

} // namespace key
