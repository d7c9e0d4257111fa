// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/SettingsFile.h"

#include "files/WholeFile.h"
#include "settings/IntegerText.h"
#include "settings/ProfileText.h"

namespace settings {

std::optional<std::string> SettingsFile::ReadValue(const std::string& section,
                                                   const std::string& key) const {
    // A file that cannot be read is treated like a missing one: defaults.
    std::error_code unreadable;
    const std::optional<std::string> text = files::ReadWholeFile(path_, unreadable);
    if (!text)
        return std::nullopt;
    return FindProfileValue(*text, section, key);
}

std::string SettingsFile::ReadString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const {
    return ReadValue(section, key).value_or(fallback);
}

std::int32_t SettingsFile::ReadInteger(const std::string& section, const std::string& key,
                                       std::int32_t fallback) const {
    const auto value = ReadValue(section, key);
    if (!value)
        return fallback;
    return ParseInteger(*value).value_or(fallback);
}

std::error_code SettingsFile::WriteString(const std::string& section, const std::string& key,
                                          const std::string& value) {
    // A file that exists but cannot be read is never overwritten: that
    // would lose whatever else it holds.
    std::error_code error;
    const std::string text = files::ReadWholeFile(path_, error).value_or(std::string());
    if (error)
        return error;
    return files::ReplaceWholeFile(path_, SetProfileValue(text, section, key, value));
}

std::error_code SettingsFile::WriteInteger(const std::string& section, const std::string& key,
                                           std::int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

} // namespace settings
