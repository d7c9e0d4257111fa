// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/SessionTable.h"

#include "sessions/LocalTime.h"

#include <QHeaderView>

namespace historyview {

namespace {

// The order here fixes the column index of each header label in the constructor; kColumns stays
// last so that it counts the columns.
enum Column { kDate, kLength, kKind, kSpeed, kAccuracy, kState, kColumns };

// Rounds to the nearest second and then prints minutes:seconds with no hours, so 90,500 ms gives
// 91 s, "1:31", and 3,725,000 ms gives "62:05".
QString Length(std::int64_t ms) {
    const std::int64_t seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Builds from the pointer and size, so the name need not end in a null.
QString Named(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

SessionTable::SessionTable(QWidget* parent) : QTableWidget(0, kColumns, parent) {
    setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Length"),
                               QStringLiteral("Kind"), QStringLiteral("Speed"),
                               QStringLiteral("Accuracy"), QStringLiteral("State")});
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void SessionTable::Show(const std::vector<sessions::SessionSummary>& sessions) {
    // The id is read before the rows are rewritten, because the new items replace the ones that
    // carried it.
    const std::optional<std::int64_t> chosen = ChosenId();
    setRowCount(static_cast<int>(sessions.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const sessions::SessionSummary& s = sessions[static_cast<std::size_t>(row)];
        auto* date =
            Cell(QString::fromStdString(sessions::LocalTimeText(s.startedUtcMs, s.utcOffsetS)));
        // Only the date cell carries the session id, under Qt::UserRole; IdAt and Choose read it
        // from there.
        date->setData(Qt::UserRole, QVariant::fromValue<qint64>(s.id));
        setItem(row, kDate, date);
        setItem(row, kLength, Cell(Length(s.lengthMs), Qt::AlignRight));
        setItem(row, kKind, Cell(Named(sessions::NameOf(s.kind))));
        setItem(row, kSpeed,
                Cell(s.wpm ? QStringLiteral("%1 WPM").arg(*s.wpm, 0, 'f', 1) : QString(),
                     Qt::AlignRight));
        setItem(
            row, kAccuracy,
            Cell(s.accuracyPct ? QStringLiteral("%1 %").arg(*s.accuracyPct, 0, 'f', 1) : QString(),
                 Qt::AlignRight));
        setItem(row, kState, Cell(Named(sessions::NameOf(s.state))));
    }
    resizeColumnsToContents();
    if (chosen)
        Choose(*chosen);
}

std::int64_t SessionTable::IdAt(int row) const {
    // The row must be one that Show filled, because the date item is used without a null check.
    return item(row, kDate)->data(Qt::UserRole).toLongLong();
}

std::optional<std::int64_t> SessionTable::ChosenId() const {
    const QList<QTableWidgetItem*> chosen = selectedItems();
    if (chosen.isEmpty())
        return std::nullopt;
    // With row selection and a single-selection mode, every selected item sits on one row, so the
    // first item is enough.
    return IdAt(chosen.front()->row());
}

void SessionTable::Choose(std::int64_t id) {
    for (int row = 0; row < rowCount(); ++row)
        if (IdAt(row) == id) {
            selectRow(row);
            return;
        }
    // When the id is no longer listed, nothing stays chosen, so no other session takes its place.
    clearSelection();
}

} // namespace historyview
