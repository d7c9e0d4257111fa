// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "log/TextLog.h"

namespace keylog {

// Splits the text once into a start and an end offset per line, the end before the break, so
// Line() only copies a substring.
TextLog::TextLog(std::string text) : text_(std::move(text)) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] != '\n' && text_[i] != '\r')
            continue;
        starts_.push_back(start);
        ends_.push_back(i);
        // A CR followed by LF is one break: skipping the LF keeps "a\r\nb" at two lines rather
        // than three.
        if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a last line; empty text gives zero lines.
    if (start < text_.size()) {
        starts_.push_back(start);
        ends_.push_back(text_.size());
    }
}

std::string TextLog::Line(int index) const {
    if (index < 0 || index >= Count())
        return std::string();
    const auto i = static_cast<std::size_t>(index);
    return text_.substr(starts_[i], ends_[i] - starts_[i]);
}

} // namespace keylog
