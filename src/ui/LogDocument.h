// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <functional>
#include <optional>
#include <string>

class QPlainTextEdit;
class QWidget;

namespace ui {

class FileDialogs;
class MessageBoxes;

// The log as a document: the box's text read from and written to files, a
// sound file listened to into it and its playback exported as one, and the
// folder the file dialogs open in (the last one used, kept in the
// settings). Dialogs, boxes and progress are modal to the window. All on
// the GUI thread.
class LogDocument {
public:
    // soundRate: the rate Export Sound writes at, asked at each export;
    // replaced: the box's text was replaced (or a replacement began).
    LogDocument(QWidget& window, QPlainTextEdit& box, FileDialogs& dialogs, MessageBoxes& messages,
                std::function<int()> soundRate, std::function<void()> replaced);

    // The Log menu's commands: the box's text from a file (asking first
    // when it has changed since it was last opened or saved), to a file, a
    // sound file listened to into it, and its playback to a sound file.
    void Open();
    void SaveAs();
    void ImportSound();
    void ExportSound();

    // Whether the box's text may be replaced: it is as last opened or
    // saved, or the user agrees to lose the changes.
    bool MayReplace();
    // Puts text into the box, as read from name; false when a long one was
    // cancelled (the box as it was).
    bool Load(const std::string& name, const std::string& text);

    // The folder the file dialogs open in: the last one used, else home.
    std::string DialogFolder() const;
    // The folder as the settings remember it.
    void ShowFolder(const std::string& folder);
    // The folder to remember, once a dialog chose another.
    std::optional<std::string> FolderToSave() const;

private:
    void RememberFolderOf(const std::string& path);

    QWidget& window_;
    QPlainTextEdit& box_;
    FileDialogs& dialogs_;
    MessageBoxes& messages_;
    const std::function<int()> soundRate_;
    const std::function<void()> replaced_;
    std::string lastFolder_;
    bool lastFolderChanged_ = false; // written to the settings only then
};

} // namespace ui
