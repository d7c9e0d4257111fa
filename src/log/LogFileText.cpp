// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "log/LogFileText.h"

#include <cstdint>
#include <string_view>

namespace keylog {

namespace {

using namespace std::string_view_literals;

class Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "log file"; }
    std::string message(int value) const override {
        switch (static_cast<LogFileError>(value)) {
        case LogFileError::HasNulBytes:
            return "it is not a text file: it holds NUL bytes";
        case LogFileError::NotUtf8:
            return "it is not UTF-8 text";
        case LogFileError::TooLarge:
            return "it is larger than 64 MiB";
        case LogFileError::Utf16:
            return "it is not UTF-8 text but UTF-16";
        case LogFileError::Utf32:
            return "it is not UTF-8 text but UTF-32";
        }
        return "unknown error";
    }
};

// Text saved as UTF-16 or UTF-32 holds NUL bytes and would be called binary;
// what tells it apart is its byte-order mark or, for UTF-16 without one,
// every other byte NUL and none between: the shape of ASCII in UTF-16.
std::optional<LogFileError> WideEncoding(std::string_view content) {
    if (content.starts_with("\xff\xfe\0\0"sv) || content.starts_with("\0\0\xfe\xff"sv))
        return LogFileError::Utf32;
    if (content.starts_with("\xff\xfe"sv) || content.starts_with("\xfe\xff"sv))
        return LogFileError::Utf16;
    if (content.size() < 2 || content.size() % 2 != 0)
        return std::nullopt;
    for (const std::size_t nulAt : {0u, 1u}) { // big-endian, then little-endian
        std::size_t i = 0;
        while (i < content.size() && (content[i] == '\0') == (i % 2 == nulAt))
            ++i;
        if (i == content.size())
            return LogFileError::Utf16;
    }
    return std::nullopt;
}

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing beyond U+10FFFF.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        std::uint8_t low = 0x80, high = 0xbf; // the range of the byte after the lead
        if (lead >= 0xc2 && lead <= 0xdf) {
            follow = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            follow = 2;
            if (lead == 0xe0)
                low = 0xa0;
            else if (lead == 0xed)
                high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            follow = 3;
            if (lead == 0xf0)
                low = 0x90;
            else if (lead == 0xf4)
                high = 0x8f;
        } else {
            return false;
        }
        if (text.size() - i <= static_cast<std::size_t>(follow))
            return false;
        for (int k = 1; k <= follow; ++k) {
            const auto byte = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return false;
        }
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

} // namespace

const std::error_category& LogFileCategory() {
    static const Category category;
    return category;
}

std::error_code make_error_code(LogFileError error) {
    return {static_cast<int>(error), LogFileCategory()};
}

std::optional<std::string> LogFileText(std::string content, std::error_code& error) {
    error.clear();
    if (content.size() > kMostLogFileBytes) {
        error = LogFileError::TooLarge;
        return std::nullopt;
    }
    if (const auto encoding = WideEncoding(content)) {
        error = *encoding;
        return std::nullopt;
    }
    if (content.find('\0') != std::string::npos) {
        error = LogFileError::HasNulBytes;
        return std::nullopt;
    }
    if (!IsUtf8(content)) {
        error = LogFileError::NotUtf8;
        return std::nullopt;
    }
    // Editors on some systems begin UTF-8 text with a byte-order mark; left
    // in, it would hide the first line's time.
    if (content.starts_with("\xef\xbb\xbf"sv))
        content.erase(0, 3);
    if (content.find('\r') == std::string::npos)
        return content;
    std::string text;
    text.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] != '\r') {
            text += content[i];
            continue;
        }
        text += '\n';
        if (i + 1 < content.size() && content[i + 1] == '\n')
            ++i;
    }
    return text;
}

} // namespace keylog
