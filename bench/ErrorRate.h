// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// The character error rate's two halves: a text as symbols, and the edit
// distance between two of them.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Splits a text as a reader counts it: a prosign in angle brackets is one
// symbol, a run of blanks between symbols is one " ", blanks at either end
// are nothing, and every other character (a decoder's "*" too) is one symbol.
inline std::vector<std::string> Symbols(std::string_view text) {
    std::vector<std::string> symbols;
    bool gap = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            gap = !symbols.empty();
            continue;
        }
        if (gap)
            symbols.emplace_back(" ");
        gap = false;
        std::size_t length = 1;
        if (text[i] == '<') {
            const std::size_t close = text.find_first_of("> \t\r\n<", i + 1);
            if (close != std::string_view::npos && text[close] == '>' && close > i + 1)
                length = close - i + 1;
        }
        symbols.emplace_back(text.substr(i, length));
        i += length - 1;
    }
    return symbols;
}

// Levenshtein distance: insertions, deletions and substitutions, each one.
inline std::size_t EditDistance(const std::vector<std::string>& a,
                                const std::vector<std::string>& b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
        }
        std::swap(previous, current);
    }
    return previous[b.size()];
}

} // namespace bench
