// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "log/LogSource.h"

#include <string>

class QPlainTextEdit;

namespace ui {

// The lines of a multi-line text box as a list. A line is a paragraph of the
// text, however the box wraps it on screen; a line break after the last line
// does not make a further, empty line.
class TextBoxLines final : public keylog::LogSource {
public:
    explicit TextBoxLines(QPlainTextEdit& box) : box_(box) {}

    int Count() const override;
    // The text of line index, without its line break (UTF-8).
    std::string Line(int index) const override;
    // Appends a line as the new last line, ended by a line break.
    void Add(const std::string& line);
    void Clear();

private:
    QPlainTextEdit& box_;
};

} // namespace ui
