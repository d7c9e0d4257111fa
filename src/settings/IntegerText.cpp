// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "settings/IntegerText.h"

namespace settings {

namespace {
// Gives the digit's value in this radix, or -1. Letters are accepted in either case but count only
// below the radix, so 'a' is -1 in radix 10.
int DigitValue(char c, unsigned radix) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}
} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    // The sign comes before any hex prefix, so "-$10" reads as -16, while "$-10" fails because '-'
    // is not a digit.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned radix = 10;
    if (i < text.size() && text[i] == '$') {
        radix = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        radix = 16;
        i += 2;
    }
    // A text with no digits after its sign or prefix, such as "-" or "0x", gives nothing.
    if (i == text.size())
        return std::nullopt;

    // Hex may fill all 32 bits. Negative decimal may reach 2147483648, so that INT32_MIN can be
    // written.
    const std::uint64_t limit =
        radix == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i], radix);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * radix + static_cast<unsigned>(digit);
        // Checking after each digit keeps the magnitude within the limit times 16 plus 15, so it
        // never overflows 64 bits.
        if (magnitude > limit)
            return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(magnitude);
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

} // namespace settings
