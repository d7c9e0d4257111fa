// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/LogSelection.h"

#include <QPlainTextEdit>
#include <QTextBlock>

namespace analysisview {

bool SelectLogLines(QPlainTextEdit& log, int firstLine, int lastLine) {
    // Negative and reversed ranges are refused before the document is touched.
    if (firstLine < 0 || lastLine < firstLine)
        return false;
    const QTextBlock first = log.document()->findBlockByNumber(firstLine);
    const QTextBlock last = log.document()->findBlockByNumber(lastLine);
    if (!first.isValid() || !last.isValid())
        return false;
    QTextCursor cursor(first);
    // The selection runs from the first line's start to the end of the last line's text; the minus
    // one drops the block separator that length counts.
    cursor.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    log.setTextCursor(cursor);
    log.ensureCursorVisible();
    return true;
}

} // namespace analysisview
