// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"
#include "fist/FigureTable.h"

#include <string>
#include <vector>

#include <QWidget>

class QGridLayout;
class QLabel;
class QPlainTextEdit;

namespace analysisview {

// How far a figure lies from its ideal, as a colour: green when close,
// amber when off, red when far off. deviation is relative (0.1 = 10 %).
enum class Closeness { Close, Off, FarOff };
Closeness CloseTo(double deviation);

// The fist in figures, each beside its ideal and coloured by how far it
// lies from it, and the decoded text.
class SummaryPanel : public QWidget {
public:
    explicit SummaryPanel(QWidget* parent = nullptr);
    // The analysis' figures, and any more (a keyer's paddles) after them.
    void Show(const fist::Analysis& analysis, const std::vector<fist::Figure>& more = {});
    // Any table of figures, and the text read from the keying.
    void ShowFigures(const std::vector<fist::Figure>& figures, const std::string& text);

    // The text of a figure's value ("Dah:dit ratio"), for tests.
    QString ValueOf(const QString& figure) const;
    QString DecodedText() const;

private:
    void SetRow(int row, const QString& figure, const QString& value, const QString& ideal,
                double deviation);

    QGridLayout* grid_;
    QPlainTextEdit* text_;
};

} // namespace analysisview
