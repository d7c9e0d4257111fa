// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "log/LogFileText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// ASCII text as a Windows editor saves it in UTF-16 or UTF-32.
std::string Wide(const std::string& ascii, int width, bool bigEndian, bool withMark) {
    std::string wide;
    const auto put = [&](char32_t c) {
        for (int k = 0; k < width; ++k) {
            const int shift = 8 * (bigEndian ? width - 1 - k : k);
            wide += static_cast<char>((c >> shift) & 0xff);
        }
    };
    if (withMark)
        put(0xfeff);
    for (const char c : ascii)
        put(static_cast<unsigned char>(c));
    return wide;
}

TEST(LogFileTextTest, TextIsTakenWithItsLineEndsMadeLf) {
    struct Case {
        std::string content;
        std::string text;
    };
    const Case cases[] = {
        {"0\t1\n60\t0\n", "0\t1\n60\t0\n"},
        {"0\t1\r\n60\t0\r\n", "0\t1\n60\t0\n"},
        {"0\t1\r60\t0\r", "0\t1\n60\t0\n"}, // lone CR line ends
        {"0\t1\r\r\n60\t0", "0\t1\n\n60\t0"},
        {"", ""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91\n",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x94\x91\n"},
        // A byte-order mark begins the text, not the first line's time.
        {"\xef\xbb\xbf"
         "500\t1\r\n560\t0\r\n",
         "500\t1\n560\t0\n"},
        {"\xef\xbb\xbf", ""},
        {"0\t1 \xef\xbb\xbf\n", "0\t1 \xef\xbb\xbf\n"}, // only a leading one is a mark
    };
    for (const Case& c : cases) {
        std::error_code error;
        const auto text = keylog::LogFileText(c.content, error);
        ASSERT_TRUE(text) << c.content;
        EXPECT_FALSE(error);
        EXPECT_EQ(*text, c.text);
    }
}

TEST(LogFileTextTest, WhatIsNoTextIsRefusedWithTheReason) {
    struct Case {
        std::string content;
        keylog::LogFileError reason;
    };
    const Case cases[] = {
        {"0\t1\n\0\n"s, keylog::LogFileError::HasNulBytes},
        {"\x7f"
         "ELF\x02\x01\x01\0\0\0"s,
         keylog::LogFileError::HasNulBytes},
        {"0\t1\n\xff\n", keylog::LogFileError::NotUtf8},
        {"\xc0\xaf", keylog::LogFileError::NotUtf8},         // overlong "/"
        {"\xed\xa0\x80", keylog::LogFileError::NotUtf8},     // a surrogate
        {"\xf4\x90\x80\x80", keylog::LogFileError::NotUtf8}, // beyond U+10FFFF
        {"ab\xe2\x82", keylog::LogFileError::NotUtf8},       // cut short at the end
        {std::string(keylog::kMostLogFileBytes + 1, 'a'), keylog::LogFileError::TooLarge},
        // Unicode text in another encoding is named as such, not called binary.
        {Wide("0\t1\r\n60\t0\r\n", 2, false, true), keylog::LogFileError::Utf16},
        {Wide("0\t1\r\n60\t0\r\n", 2, true, true), keylog::LogFileError::Utf16},
        {Wide("0\t1\n60\t0\n", 2, false, false), keylog::LogFileError::Utf16},
        {Wide("0\t1\n60\t0\n", 2, true, false), keylog::LogFileError::Utf16},
        {Wide("0\t1\n", 4, false, true), keylog::LogFileError::Utf32},
        {Wide("0\t1\n", 4, true, true), keylog::LogFileError::Utf32},
        {"0\0\t\0\0\0"s, keylog::LogFileError::HasNulBytes}, // NULs, but not every other byte
    };
    for (const Case& c : cases) {
        std::error_code error;
        EXPECT_FALSE(keylog::LogFileText(c.content, error)) << c.content.substr(0, 16);
        EXPECT_EQ(error, c.reason) << c.content.substr(0, 16);
        EXPECT_FALSE(error.message().empty());
    }
}

} // namespace
