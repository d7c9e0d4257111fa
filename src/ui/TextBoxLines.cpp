// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/TextBoxLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

int TextBoxLines::Count() const {
    const QTextDocument* document = box_.document();
    const int blocks = document->blockCount();
    // The document always holds one block; an empty last block is the text
    // after the final line break, not a line.
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

std::string TextBoxLines::Line(int index) const {
    if (index < 0 || index >= Count())
        return std::string();
    return box_.document()->findBlockByNumber(index).text().toStdString();
}

void TextBoxLines::Add(const std::string& line) {
    QTextDocument* document = box_.document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    QString text = QString::fromStdString(line) + QLatin1Char('\n');
    if (document->lastBlock().length() > 1)
        text.prepend(QLatin1Char('\n')); // the last line had no line break yet
    cursor.insertText(text);
}

void TextBoxLines::Clear() {
    box_.clear();
}

} // namespace ui
