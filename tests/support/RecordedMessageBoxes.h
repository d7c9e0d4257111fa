// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "ui/MessageBoxes.h"

#include <string>
#include <vector>

namespace testing_support {

// Message boxes that are noted instead of shown, with their owners.
class RecordedMessageBoxes final : public ui::MessageBoxes {
public:
    struct Box {
        QWidget* owner;
        std::string text;
        std::string details;
    };
    void Show(QWidget* owner, const std::string& text) override {
        Shown.push_back({owner, text, ""});
    }
    void ShowWithDetails(QWidget* owner, const std::string& text,
                         const std::string& details) override {
        Shown.push_back({owner, text, details});
    }
    std::vector<Box> Shown;
};

} // namespace testing_support
