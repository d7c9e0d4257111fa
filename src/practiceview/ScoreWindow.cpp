// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "practiceview/ScoreWindow.h"

#include "analysisview/KeyChart.h"
#include "analysisview/SummaryPanel.h"
#include "practice/ScoreFigures.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace practiceview {

namespace {

// A cell that sorts by its value: numbers as numbers.
QTableWidgetItem* Cell(const QVariant& value) {
    // Storing the value under DisplayRole keeps ints and doubles as numbers, so a sorted column
    // orders 9 before 10 rather than by text.
    auto* item = new QTableWidgetItem;
    item->setData(Qt::DisplayRole, value);
    // ItemIsEditable is left out, so cells can be selected but not edited in place.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The Qt::Window flag makes this a top-level window of its own even when it has a parent.
ScoreWindow::ScoreWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("scoreWindow"));
    setWindowTitle(QStringLiteral("Tappolog - Score"));
    resize(900, 620);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    summary = new analysisview::SummaryPanel(this);
    // Four figures and a line or two of text: the errors need the room.
    summary->setMaximumHeight(180);
    // Stretch 1 gives the summary all spare width; the buttons keep their natural width.
    top->addWidget(summary, 1);
    auto* buttons = new QVBoxLayout;
    hearTargetButton = new QPushButton(QStringLiteral("Hear the target"), this);
    hearTargetButton->setObjectName(QStringLiteral("hearTargetButton"));
    hearYoursButton = new QPushButton(QStringLiteral("Hear yours"), this);
    hearYoursButton->setObjectName(QStringLiteral("hearYoursButton"));
    buttons->addWidget(hearTargetButton);
    buttons->addWidget(hearYoursButton);
    // The stretch holds both buttons at the top of their column however tall the summary grows.
    buttons->addStretch(1);
    top->addLayout(buttons);
    column->addLayout(top);

    message = new QLabel(this);
    message->setObjectName(QStringLiteral("scoreMessage"));
    message->setWordWrap(true);
    // Hidden until Show finds an attempt with nothing keyed.
    message->hide();
    column->addWidget(message);

    auto* split = new QSplitter(Qt::Horizontal, this);
    errorList = new QListWidget(split);
    errorList->setObjectName(QStringLiteral("errorList"));
    // The table starts with no rows; ShowCharacters sets the row count for each score.
    characterTable = new QTableWidget(0, 4, split);
    characterTable->setObjectName(QStringLiteral("scoreCharacterTable"));
    characterTable->setHorizontalHeaderLabels({QStringLiteral("Character"), QStringLiteral("Keyed"),
                                               QStringLiteral("Right"),
                                               QStringLiteral("Error (units)")});
    characterTable->verticalHeader()->hide();
    characterTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    characterTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // On resize the error list takes three parts of the width and the character table two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    column->addWidget(split, 1);

    keyChart = new analysisview::KeyChart(this);
    keyChart->setObjectName(QStringLiteral("scoreKeyChart"));
    keyChart->setMinimumHeight(150);
    column->addWidget(keyChart);

    connect(hearTargetButton, &QPushButton::clicked, this, &ScoreWindow::HearTarget);
    connect(hearYoursButton, &QPushButton::clicked, this, &ScoreWindow::HearYours);
    // ChooseError blocks this list's signals whenever it moves the row itself, so this connection
    // cannot loop.
    connect(errorList, &QListWidget::currentRowChanged, this, &ScoreWindow::ChooseError);
    connect(keyChart, &analysisview::KeyChart::CharacterChosen, this,
            &ScoreWindow::ChartCharacterChosen);
}

// The shared pointer keeps the attempt alive while it is shown, so Shown() and ChooseError can
// read it later.
void ScoreWindow::Show(std::shared_ptr<const ScoredAttempt> scored) {
    scored_ = std::move(scored);
    const practice::Score& score = scored_->score;
    summary->ShowFigures(practice::ScoreFigures(score), score.keyedText);
    // With no marks the message explains why the lists are empty, and there is nothing of the
    // user's to play back.
    const bool nothingKeyed = score.marks == 0;
    message->setVisible(nothingKeyed);
    message->setText(nothingKeyed ? QStringLiteral("Nothing keyed to score: record with F5 "
                                                   "and key the text in the main window.")
                                  : QString());
    hearYoursButton->setEnabled(!nothingKeyed);
    ShowErrors(score);
    ShowCharacters(score);
    // Without a chart an empty model is set, so the previous attempt's chart does not stay on
    // screen.
    keyChart->SetModel(scored_->chart ? scored_->chart->model : analysisview::KeyChartModel());
}

void ScoreWindow::ShowErrors(const practice::Score& score) {
    // Blocking signals keeps the clear and refill from reaching ChooseError through
    // currentRowChanged.
    const QSignalBlocker quiet(errorList);
    errorList->clear();
    for (const practice::ScoringError& error : score.errors)
        errorList->addItem(QString::fromStdString(error.cause));
    // "No errors." appears only when something was keyed, and its row 0 is past the empty error
    // list, so ChooseError ignores it.
    if (score.errors.empty() && score.marks > 0)
        errorList->addItem(QStringLiteral("No errors."));
}

void ScoreWindow::ShowCharacters(const practice::Score& score) {
    // With sorting on, each setItem would re-sort the rows mid-fill and scatter a row's cells; it
    // is turned off until every cell is set.
    characterTable->setSortingEnabled(false);
    characterTable->setRowCount(static_cast<int>(score.perCharacter.size()));
    int row = 0;
    for (const practice::CharacterTally& tally : score.perCharacter) {
        // Columns are the character, times keyed, times right, and the mean error rounded to
        // hundredths: 0.1234 becomes 12.34, rounds to 12, and shows as 0.12.
        characterTable->setItem(row, 0, Cell(QString::fromStdString(tally.text)));
        characterTable->setItem(row, 1, Cell(tally.count));
        characterTable->setItem(row, 2, Cell(tally.right));
        // Hundredths: more is noise in a hand's timing.
        characterTable->setItem(row, 3, Cell(std::round(tally.meanErrorUnits * 100) / 100));
        ++row;
    }
    // In the order the text has them until the user sorts by a column.
    characterTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // With the indicator at -1, turning sorting back on leaves the rows as filled; a header click
    // sorts from then on.
    characterTable->setSortingEnabled(true);
}

// The range check covers a call from outside with nothing shown, the -1 of an emptied list, and
// the "No errors." row.
void ScoreWindow::ChooseError(int error) {
    if (!scored_ || error < 0 || static_cast<std::size_t>(error) >= scored_->score.errors.size())
        return;
    // When called directly, the list's current row is moved to match without re-entering through
    // currentRowChanged.
    if (errorList->currentRow() != error) {
        const QSignalBlocker quiet(errorList);
        errorList->setCurrentRow(error);
    }
    const practice::ScoringError& chosen = scored_->score.errors[static_cast<std::size_t>(error)];
    // characterOfError runs parallel to the errors, so the same index applies; an error with no
    // character passes -1 on.
    if (scored_->chart)
        keyChart->Choose(scored_->chart->characterOfError[static_cast<std::size_t>(error)]);
    if (chosen.firstLine >= 0)
        emit LinesChosen(scored_->firstLine + chosen.firstLine,
                         scored_->firstLine + chosen.lastLine);
}

// The chart's characters already name box lines, since the chart was built with the attempt's
// firstLine, so no offset is added here.
void ScoreWindow::ChartCharacterChosen(int character) {
    const auto& characters = keyChart->Model().Characters();
    // The index is checked against the chart's own model, which Show may have replaced with an
    // empty one.
    if (character < 0 || static_cast<std::size_t>(character) >= characters.size())
        return;
    const fist::DecodedCharacter& chosen = characters[static_cast<std::size_t>(character)];
    if (chosen.firstLine >= 0)
        emit LinesChosen(chosen.firstLine, chosen.lastLine);
}

} // namespace practiceview
