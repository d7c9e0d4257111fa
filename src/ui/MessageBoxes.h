// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <string>

class QWidget;

namespace ui {

// Modal message boxes with one OK button and no icon, owned by a window.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Show(QWidget* owner, const std::string& text) = 0;
    // With details the user may open under the text.
    virtual void ShowWithDetails(QWidget* owner, const std::string& text,
                                 const std::string& details) = 0;
};

// The real boxes, captioned with the application's name.
class QtMessageBoxes final : public MessageBoxes {
public:
    void Show(QWidget* owner, const std::string& text) override;
    void ShowWithDetails(QWidget* owner, const std::string& text,
                         const std::string& details) override;
};

} // namespace ui
