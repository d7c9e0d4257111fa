// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "fist/Analysis.h"

#include <QTableWidget>

#include <string>

namespace analysisview {

// Per character: how often it was sent and how far its elements and spaces
// lay from the ideal, sortable by any column; the five weakest stand out.
class CharacterTable : public QTableWidget {
    Q_OBJECT
public:
    explicit CharacterTable(QWidget* parent = nullptr);
    void Show(const fist::Analysis& analysis);

signals:
    // The character of the row chosen ("" when none is).
    void CharacterChosen(const std::string& text);
};

} // namespace analysisview
