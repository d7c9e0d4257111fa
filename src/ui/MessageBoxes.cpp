// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

// exec() blocks until OK is pressed; the caption is the application's display name.
void QtMessageBoxes::Show(QWidget* owner, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    box.exec();
}

void QtMessageBoxes::ShowWithDetails(QWidget* owner, const std::string& text,
                                     const std::string& details) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, owner);
    // Qt shows the details behind a button under the text.
    box.setDetailedText(QString::fromStdString(details));
    box.exec();
}

} // namespace ui
