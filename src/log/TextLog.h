// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/LogSource.h"

#include <cstddef>
#include <string>
#include <vector>

namespace keylog {

// A keying log held as text (a file's content): lines end at LF, CR LF or a
// lone CR; a line break after the last line makes no further line.
class TextLog final : public LogSource {
public:
    explicit TextLog(std::string text);

    int Count() const override { return static_cast<int>(starts_.size()); }
    std::string Line(int index) const override;

private:
    std::string text_;
    std::vector<std::size_t> starts_;
    std::vector<std::size_t> ends_;
};

} // namespace keylog
