// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <optional>
#include <string>

class QWidget;

namespace ui {

// What the window asks the user about files: which one to open or to write,
// and whether changes not yet saved may go. The program asks through Qt's
// dialogs; tests answer in script.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The file chosen, or nothing when the user cancelled. filters as Qt
    // writes them: "Keying logs (*.log *.txt);;All files (*)".
    virtual std::optional<std::string> FileToOpen(QWidget* owner, const std::string& caption,
                                                  const std::string& folder,
                                                  const std::string& filters) = 0;
    // The same for a file to write; an existing one is confirmed first.
    virtual std::optional<std::string> FileToSave(QWidget* owner, const std::string& caption,
                                                  const std::string& folder,
                                                  const std::string& filters) = 0;
    // Yes (true) or no.
    virtual bool Confirm(QWidget* owner, const std::string& question) = 0;
};

class QtFileDialogs final : public FileDialogs {
public:
    std::optional<std::string> FileToOpen(QWidget* owner, const std::string& caption,
                                          const std::string& folder,
                                          const std::string& filters) override;
    std::optional<std::string> FileToSave(QWidget* owner, const std::string& caption,
                                          const std::string& folder,
                                          const std::string& filters) override;
    bool Confirm(QWidget* owner, const std::string& question) override;
};

} // namespace ui
