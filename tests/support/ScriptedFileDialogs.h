// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "ui/FileDialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// File dialogs answered from a script: each question takes the next answer
// given for its kind (none left: the user cancels, or says no), and every
// question asked is noted.
class ScriptedFileDialogs final : public ui::FileDialogs {
public:
    struct Asked {
        std::string kind; // "open", "save", "confirm"
        std::string text; // the caption or the question
        std::string folder;
        std::string filters;
    };

    std::optional<std::string> FileToOpen(QWidget*, const std::string& caption,
                                          const std::string& folder,
                                          const std::string& filters) override {
        Questions.push_back({"open", caption, folder, filters});
        return Next(FilesToOpen);
    }
    std::optional<std::string> FileToSave(QWidget*, const std::string& caption,
                                          const std::string& folder,
                                          const std::string& filters) override {
        Questions.push_back({"save", caption, folder, filters});
        return Next(FilesToSave);
    }
    bool Confirm(QWidget*, const std::string& question) override {
        Questions.push_back({"confirm", question, "", ""});
        if (Confirmations.empty())
            return false;
        const bool yes = Confirmations.front();
        Confirmations.pop_front();
        return yes;
    }

    std::deque<std::optional<std::string>> FilesToOpen;
    std::deque<std::optional<std::string>> FilesToSave;
    std::deque<bool> Confirmations;
    std::vector<Asked> Questions;

private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace testing_support
