// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

namespace settings {

// A settings file in INI format. It keeps nothing open and caches nothing:
// every read and every write goes to the file, so the object may live for the
// whole run while the user edits the file in between.
class SettingsFile {
public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // The value as text; fallback when the file, the section or the key is
    // missing, or the file cannot be read.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // The value as a 32-bit integer (see ParseInteger); fallback when it is
    // missing or not such a number.
    std::int32_t ReadInteger(const std::string& section, const std::string& key,
                             std::int32_t fallback) const;

    // Writes one key, creating the file and the section as needed. Returns
    // why the file could not be written; it is then left as it was.
    [[nodiscard]] std::error_code WriteString(const std::string& section, const std::string& key,
                                              const std::string& value);
    [[nodiscard]] std::error_code WriteInteger(const std::string& section, const std::string& key,
                                               std::int32_t value);

private:
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) const;

    std::string path_;
};

} // namespace settings
