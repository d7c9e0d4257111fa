// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/CharacterTable.h"

#include <QHeaderView>

#include <algorithm>
#include <cmath>

namespace analysisview {

CharacterTable::CharacterTable(QWidget* parent) : QTableWidget(0, 4, parent) {
    setHorizontalHeaderLabels({QStringLiteral("Character"), QStringLiteral("Count"),
                               QStringLiteral("Mean error (units)"),
                               QStringLiteral("Worst error (units)")});
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 0 of the selected row is read, because the selected cell may be any column of that
    // row; an empty selection emits an empty string.
    connect(this, &QTableWidget::itemSelectionChanged, this, [this] {
        const QList<QTableWidgetItem*> chosen = selectedItems();
        emit CharacterChosen(chosen.isEmpty()
                                 ? std::string()
                                 : item(chosen.front()->row(), 0)->text().toStdString());
    });
}

void CharacterTable::Show(const fist::Analysis& analysis) {
    const bool sorted = isSortingEnabled();
    // Sorting is off while filling; otherwise each setItem could move rows mid-fill and later
    // cells would land in the wrong row.
    setSortingEnabled(false);
    clearContents();
    setRowCount(static_cast<int>(analysis.perCharacter.size()));
    int row = 0;
    for (const fist::CharacterStats& stats : analysis.perCharacter) {
        const bool weak = std::find(analysis.weakest.begin(), analysis.weakest.end(), stats.text) !=
                          analysis.weakest.end();
        const auto put = [&](int column, const QVariant& value) {
            auto* cell = new QTableWidgetItem();
            cell->setData(Qt::DisplayRole, value);
            if (weak)
                cell->setBackground(QColor(255, 214, 204));
            setItem(row, column, cell);
        };
        put(0, QString::fromStdString(stats.text));
        put(1, stats.count);
        // Rounded to two decimals but kept as numbers so the columns sort numerically: 1.236
        // becomes 123.6, then 124, then 1.24.
        put(2, std::round(stats.meanErrorUnits * 100) / 100);
        put(3, std::round(stats.worstErrorUnits * 100) / 100);
        ++row;
    }
    setSortingEnabled(true);
    // Only the first fill, when sorting was still off, sorts by mean error, worst first; later
    // fills keep whatever column and order the user chose.
    if (!sorted)
        sortByColumn(2, Qt::DescendingOrder);
}

} // namespace analysisview
