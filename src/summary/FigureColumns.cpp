// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "summary/FigureColumns.h"

#include "fist/Analysis.h"
#include "fist/FigureTable.h"

namespace summary {

namespace {

// Of the paddle figures, those an instructor compares from one session to
// the next.
constexpr const char* kPaddleColumns[] = {"squeezed_pct", "early_release_pct", "late_release_pct"};

} // namespace

std::vector<sessions::FigureColumn> FigureColumns() {
    std::vector<sessions::FigureColumn> columns;
    for (const fist::Figure& figure : fist::FigureTable(fist::Analysis{})) {
        columns.push_back({figure.key, "", figure.key});
        if (!figure.spreadKey.empty())
            columns.push_back({figure.spreadKey, "", figure.spreadKey});
    }
    for (const char* key : kPaddleColumns)
        columns.push_back({std::string("paddles_") + key, "paddles", key});
    return columns;
}

} // namespace summary
