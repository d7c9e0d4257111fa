// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

namespace keylog {

// The lines of a keying log as a reader sees them at the moment it reads:
// the log may grow or shrink between two reads (a recording, an edit).
class LogSource {
public:
    virtual ~LogSource() = default;
    virtual int Count() const = 0;
    // The text of line index (0 <= index < Count()), without its line break.
    virtual std::string Line(int index) const = 0;
};

} // namespace keylog
