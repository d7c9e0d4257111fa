// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

class QPlainTextEdit;

namespace analysisview {

// Selects the log's lines first to last (counted from 0) in its box and
// scrolls them into view; false, and the selection left alone, when the
// box no longer has them (its text changed since they were counted).
bool SelectLogLines(QPlainTextEdit& log, int firstLine, int lastLine);

} // namespace analysisview
