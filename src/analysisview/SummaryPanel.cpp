// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/SummaryPanel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace analysisview {

Closeness CloseTo(double deviation) {
    if (deviation <= 0.1)
        return Closeness::Close;
    return deviation <= 0.25 ? Closeness::Off : Closeness::FarOff;
}

namespace {

QString ColourOf(double deviation) {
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
    const char* headings[] = {"Figure", "Yours", "Ideal"};
    for (int c = 0; c < 3; ++c) {
        auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(headings[c]), this);
        grid_->addWidget(heading, 0, c);
    }
}

void SummaryPanel::SetRow(int row, const QString& figure, const QString& value,
                          const QString& ideal, double deviation) {
    const auto label = [&](int column) {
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

void SummaryPanel::Show(const fist::Analysis& a) {
    const auto relative = [](double value, double ideal) {
        return std::abs(value - ideal) / ideal;
    };
    int row = 1;
    SetRow(row++, QStringLiteral("Speed"), QStringLiteral("%1 WPM").arg(a.wpm, 0, 'f', 1),
           QString(), -1);
    SetRow(row++, QStringLiteral("Effective speed"),
           QStringLiteral("%1 WPM").arg(a.farnsworthWpm, 0, 'f', 1),
           QStringLiteral("%1 WPM").arg(a.wpm, 0, 'f', 1),
           a.wpm > 0 ? relative(a.farnsworthWpm, a.wpm) : -1);
    SetRow(row++, QStringLiteral("Dah:dit ratio"), QString::number(a.dahDitRatio, 'f', 2),
           QStringLiteral("3"), relative(a.dahDitRatio, 3));
    SetRow(row++, QStringLiteral("Weighting"), QStringLiteral("%1 %").arg(a.weightPct, 0, 'f', 0),
           QStringLiteral("50 %"), relative(a.weightPct, 50));
    SetRow(row++, QStringLiteral("Element spaces"),
           QStringLiteral("%1 units").arg(a.elementSpaceUnits, 0, 'f', 2), QStringLiteral("1"),
           relative(a.elementSpaceUnits, 1));
    SetRow(row++, QStringLiteral("Character spaces"),
           QStringLiteral("%1 units").arg(a.charSpaceUnits, 0, 'f', 2), QStringLiteral("3"),
           a.charSpaceUnits > 0 ? relative(a.charSpaceUnits, 3) : -1);
    SetRow(row++, QStringLiteral("Word spaces"),
           QStringLiteral("%1 units").arg(a.wordSpaceUnits, 0, 'f', 2), QStringLiteral("7"),
           a.wordSpaceUnits > 0 ? relative(a.wordSpaceUnits, 7) : -1);
    SetRow(row++, QStringLiteral("Dits"),
           QStringLiteral("%1 ms, SD %2 ms").arg(a.ditMs, 0, 'f', 1).arg(a.ditSdMs, 0, 'f', 1),
           QStringLiteral("SD 0"), a.ditCv);
    SetRow(row++, QStringLiteral("Dahs"),
           QStringLiteral("%1 ms, SD %2 ms").arg(a.dahMs, 0, 'f', 1).arg(a.dahSdMs, 0, 'f', 1),
           QStringLiteral("SD 0"), a.dahCv);
    SetRow(row++, QStringLiteral("Speed drift"), QStringLiteral("%1 %").arg(a.driftPct, 0, 'f', 0),
           QStringLiteral("0 %"), std::abs(a.driftPct) / 100);
    SetRow(row++, QStringLiteral("Bounces merged"), QString::number(a.bounces), QStringLiteral("0"),
           a.marks > 0 ? 10.0 * a.bounces / a.marks : 0);
    text_->setPlainText(QString::fromStdString(a.text));
}

QString SummaryPanel::ValueOf(const QString& figure) const {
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
