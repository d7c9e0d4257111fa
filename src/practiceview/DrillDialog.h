// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practice/Drill.h"

#include <QDialog>

#include <optional>
#include <string>

class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace practiceview {

// Chooses a drill: its kind and what the kind needs, its length in
// characters or minutes, and its seed, with the text it makes shown as the
// choice changes. OK stays off while the choice makes no drill, and the
// reason shows instead of the text.
class DrillDialog : public QDialog {
    Q_OBJECT
public:
    // start: the recipe shown first (the last one chosen); weakest: the
    // characters the sender keys worst, offered for that kind.
    DrillDialog(const practice::DrillRecipe& start, const std::string& weakest,
                QWidget* parent = nullptr);

    // The recipe as chosen now, and the drill it makes (or why it makes none).
    practice::DrillRecipe Recipe() const;
    const std::optional<practice::Drill>& Drill() const { return drill_; }

    QComboBox* kindList = nullptr;
    QSpinBox* lessonBox = nullptr;
    QLabel* lessonCharacters = nullptr;
    QComboBox* setList = nullptr;
    QLineEdit* weakEdit = nullptr;
    QPlainTextEdit* textEdit = nullptr;
    QRadioButton* byCharacters = nullptr;
    QSpinBox* charactersBox = nullptr;
    QRadioButton* byMinutes = nullptr;
    QDoubleSpinBox* minutesBox = nullptr;
    QSpinBox* wpmBox = nullptr;
    QSpinBox* seedBox = nullptr;
    QPlainTextEdit* preview = nullptr;
    QDialogButtonBox* buttons = nullptr;

private:
    QLabel* Caption(const QString& text, QWidget* buddy);
    void Load(const practice::DrillRecipe& recipe);
    void Remake();

    std::optional<practice::Drill> drill_;
};

// A seed nobody chose: a new drill each time unless the user types one.
std::uint64_t FreshSeed();

} // namespace practiceview
