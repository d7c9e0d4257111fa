// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/SummaryPanel.h"

#include "fist/FigureTable.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace analysisview {

Closeness CloseTo(double deviation) {
    if (deviation <= 0.1)
        return Closeness::Close;
    return deviation <= 0.25 ? Closeness::Off : Closeness::FarOff;
}

namespace {

QString ColourOf(double deviation) {
    // A negative deviation stays black and is never classed as close or off.
    if (deviation < 0)
        return QStringLiteral("black");
    switch (CloseTo(deviation)) {
    case Closeness::Close:
        return QStringLiteral("#1a7f37");
    case Closeness::Off:
        return QStringLiteral("#b35900");
    case Closeness::FarOff:
        return QStringLiteral("#c62828");
    }
    return QStringLiteral("black");
}

} // namespace

SummaryPanel::SummaryPanel(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    grid_ = new QGridLayout();
    grid_->setHorizontalSpacing(16);
    column->addLayout(grid_);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setObjectName(QStringLiteral("decodedText"));
    column->addWidget(text_, 1);
    // The headings take row 0, so figures start at row 1.
    const char* headings[] = {"Figure", "Yours", "Ideal"};
    for (int c = 0; c < 3; ++c) {
        auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(headings[c]), this);
        grid_->addWidget(heading, 0, c);
    }
}

void SummaryPanel::SetRow(int row, const QString& figure, const QString& value,
                          const QString& ideal, double deviation) {
    const auto label = [&](int column) {
        // Cells are made on first use and reused after that, so showing again rewrites the labels
        // instead of stacking new ones. Every cell in the grid is taken to hold a QLabel.
        QLayoutItem* item = grid_->itemAtPosition(row, column);
        if (item)
            return static_cast<QLabel*>(item->widget());
        auto* created = new QLabel(this);
        grid_->addWidget(created, row, column);
        return created;
    };
    label(0)->setText(figure);
    label(1)->setText(value);
    label(1)->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold").arg(ColourOf(deviation)));
    label(2)->setText(ideal);
}

void SummaryPanel::Show(const fist::Analysis& analysis, const std::vector<fist::Figure>& more) {
    // The analysis's own figures come first, then the caller's extra ones.
    std::vector<fist::Figure> figures = fist::FigureTable(analysis);
    figures.insert(figures.end(), more.begin(), more.end());
    ShowFigures(figures, analysis.text);
}

void SummaryPanel::ShowFigures(const std::vector<fist::Figure>& figures, const std::string& text) {
    int row = 1;
    for (const fist::Figure& figure : figures)
        SetRow(row++, QString::fromStdString(figure.label),
               QString::fromStdString(figure.ValueWithNote()), QString::fromStdString(figure.ideal),
               figure.deviation);
    // Rows a longer table left (a keyer's figures no longer shown) go blank.
    for (; row < grid_->rowCount(); ++row)
        for (int column = 0; column < 3; ++column)
            if (QLayoutItem* item = grid_->itemAtPosition(row, column))
                static_cast<QLabel*>(item->widget())->clear();
    text_->setPlainText(QString::fromStdString(text));
}

QString SummaryPanel::ValueOf(const QString& figure) const {
    // The match is on the exact text of the figure column. No match gives an empty string.
    for (int row = 1; row < grid_->rowCount(); ++row) {
        QLayoutItem* name = grid_->itemAtPosition(row, 0);
        QLayoutItem* value = grid_->itemAtPosition(row, 1);
        if (name && value && static_cast<QLabel*>(name->widget())->text() == figure)
            return static_cast<QLabel*>(value->widget())->text();
    }
    return QString();
}

QString SummaryPanel::DecodedText() const {
    return text_->toPlainText();
}

} // namespace analysisview
