// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace ui {

namespace {

// Qt's file dialogs return an empty path when the user cancels, and that becomes nothing. Any
// other path is converted from the QString with toStdString, as UTF-8.
std::optional<std::string> Chosen(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace

std::optional<std::string> QtFileDialogs::FileToOpen(QWidget* owner, const std::string& caption,
                                                     const std::string& folder,
                                                     const std::string& filters) {
    // Each std::string argument is read as UTF-8 by fromStdString. The modal dialog returns only
    // once the user has chosen or cancelled.
    return Chosen(QFileDialog::getOpenFileName(owner, QString::fromStdString(caption),
                                               QString::fromStdString(folder),
                                               QString::fromStdString(filters)));
}

std::optional<std::string> QtFileDialogs::FileToSave(QWidget* owner, const std::string& caption,
                                                     const std::string& folder,
                                                     const std::string& filters) {
    // getSaveFileName asks before overwriting an existing file unless told not to, which gives the
    // confirmation FileToSave promises.
    return Chosen(QFileDialog::getSaveFileName(owner, QString::fromStdString(caption),
                                               QString::fromStdString(folder),
                                               QString::fromStdString(filters)));
}

bool QtFileDialogs::Confirm(QWidget* owner, const std::string& question) {
    // Only the Yes button gives true; any other way of closing the box gives false.
    return QMessageBox::question(owner, QApplication::applicationDisplayName(),
                                 QString::fromStdString(question)) == QMessageBox::Yes;
}

} // namespace ui
