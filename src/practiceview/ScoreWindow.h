// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "practiceview/LiveScoring.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace analysisview {
class KeyChart;
class SummaryPanel;
} // namespace analysisview

namespace practiceview {

// The score of an attempt in a window of its own: its figures, the errors
// in words (in reading order), each character of the text with how often it
// was right, and the key chart with the text keyed ideally beneath the
// attempt. Choosing an error or a character in the chart asks for its log
// lines to be selected.
class ScoreWindow : public QWidget {
    Q_OBJECT
public:
    explicit ScoreWindow(QWidget* parent = nullptr);

    void Show(std::shared_ptr<const ScoredAttempt> scored);
    const ScoredAttempt* Shown() const { return scored_.get(); }

    // Chooses the error as a click on it does.
    void ChooseError(int error);

    analysisview::SummaryPanel* summary = nullptr;
    QLabel* message = nullptr;
    QListWidget* errorList = nullptr;
    QTableWidget* characterTable = nullptr;
    analysisview::KeyChart* keyChart = nullptr;
    QPushButton* hearTargetButton = nullptr;
    QPushButton* hearYoursButton = nullptr;

signals:
    // The box's lines to select (counted from 0).
    void LinesChosen(int firstLine, int lastLine);
    void HearTarget();
    void HearYours();

private:
    void ShowCharacters(const practice::Score& score);
    void ShowErrors(const practice::Score& score);
    void ChartCharacterChosen(int character);

    std::shared_ptr<const ScoredAttempt> scored_;
};

} // namespace practiceview
