// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/CharacterHeatMap.h"

#include <QDate>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cctype>

namespace historyview {

namespace {

// kLeft is the margin kept for the row labels, kTop the band for the title, and kBottom the band
// for the week dates under the grid. kCell is the tallest a row may get, and sizeHint also asks
// for that much width per week.
constexpr int kLeft = 40, kTop = 26, kBottom = 48, kCell = 22;
// At half a unit off on average a character is keyed badly.
constexpr double kWorstErrorUnits = 0.5;

// weekStartDay counts days from 1970-01-01, so day 0 gives that date and day 7 gives 1970-01-08.
QDate WeekStart(std::int64_t day) {
    return QDate(1970, 1, 1).addDays(day);
}

// Letters first, then figures, then punctuation and prosigns, as a chart
// of the alphabet is read.
int Group(const std::string& character) {
    // Only a one-byte string can be a letter or a figure. Any longer text, such as a prosign,
    // always falls into group 2.
    if (character.size() == 1 && std::isalpha(static_cast<unsigned char>(character[0])))
        return 0;
    if (character.size() == 1 && std::isdigit(static_cast<unsigned char>(character[0])))
        return 1;
    return 2;
}

// Green (0) through yellow to red (1).
QColor Heat(double badness) {
    // Tracing the formula: 0 gives (0.2, 0.75, 0.25), green; 0.5 gives (1.0, 0.75, 0.25), yellow;
    // 1 gives (0.95, 0.15, 0.2), red. The clamp paints anything past 1 the same red.
    const double t = std::clamp(badness, 0.0, 1.0);
    return t < 0.5 ? QColor::fromRgbF(static_cast<float>(0.2 + 1.6 * t), 0.75f, 0.25f)
                   : QColor::fromRgbF(0.95f, static_cast<float>(0.75 - 1.2 * (t - 0.5)), 0.2f);
}

} // namespace

CharacterHeatMap::CharacterHeatMap(QWidget* parent) : QWidget(parent) {
    setMinimumSize(280, 160);
    setMouseTracking(true);
}

// Both axes are rebuilt from the cells. weeks_ is sorted and deduplicated, so lower_bound can find
// a column. characters_ uses its own order, so rows are later found with a linear std::find.
void CharacterHeatMap::SetWeeks(std::vector<sessions::CharacterWeek> weeks) {
    cells_ = std::move(weeks);
    weeks_.clear();
    characters_.clear();
    for (const sessions::CharacterWeek& cell : cells_) {
        weeks_.push_back(cell.weekStartDay);
        characters_.push_back(cell.character);
    }
    std::sort(weeks_.begin(), weeks_.end());
    weeks_.erase(std::unique(weeks_.begin(), weeks_.end()), weeks_.end());
    // Pairs compare the group first and the text second, so "A" < "Z" < "0" < "?". Equal strings
    // share a group and so end up adjacent, which std::unique below needs.
    std::sort(characters_.begin(), characters_.end(),
              [](const std::string& a, const std::string& b) {
                  return std::pair(Group(a), a) < std::pair(Group(b), b);
              });
    characters_.erase(std::unique(characters_.begin(), characters_.end()), characters_.end());
    // sizeHint depends on how many weeks and characters there are, so the layout must ask for it
    // again.
    updateGeometry();
    update();
}

void CharacterHeatMap::SetColouring(Colouring colouring) {
    colouring_ = colouring;
    update();
}

// For example, 30 weeks and 10 characters ask for 40 + 22·30 + 16 = 716 by 26 + 220 + 48 = 294.
// The widget never asks for less than 560 by 280.
QSize CharacterHeatMap::sizeHint() const {
    return {std::max(560, kLeft + kCell * static_cast<int>(weeks_.size()) + 16),
            std::max(280, kTop + kCell * static_cast<int>(characters_.size()) + kBottom)};
}

// Cells divide the widget's current size rather than the hint. Width is clamped to 4..60 px and
// height to 4..kCell. With a width of 960 and 20 weeks, each cell is (960 − 56) / 20 = 45 px wide.
// The max(1, …) avoids dividing by zero when there are no cells.
QRect CharacterHeatMap::CellRect(std::size_t week, std::size_t character) const {
    const int across = std::max(1, static_cast<int>(weeks_.size()));
    const int down = std::max(1, static_cast<int>(characters_.size()));
    const int cellWidth = std::clamp((width() - kLeft - 16) / across, 4, 60);
    const int cellHeight = std::clamp((height() - kTop - kBottom) / down, 4, kCell);
    return {kLeft + static_cast<int>(week) * cellWidth,
            kTop + static_cast<int>(character) * cellHeight, cellWidth, cellHeight};
}

// Each cell's column and row are worked out as paintEvent does. Every week and character comes
// from cells_ through SetWeeks, so both lookups find an entry. The result is nullptr over labels,
// margins and empty grid positions.
const sessions::CharacterWeek* CharacterHeatMap::CellAt(QPoint point) const {
    for (const sessions::CharacterWeek& cell : cells_) {
        const auto week = std::lower_bound(weeks_.begin(), weeks_.end(), cell.weekStartDay);
        const auto character = std::find(characters_.begin(), characters_.end(), cell.character);
        if (CellRect(static_cast<std::size_t>(week - weeks_.begin()),
                     static_cast<std::size_t>(character - characters_.begin()))
                .contains(point))
            return &cell;
    }
    return nullptr;
}

// Under RightShare, a share of 0.8 gives badness 0.2. A cell without a share gets no colour and is
// painted grey. Under ErrorUnits, 0.25 units gives 0.5, which is yellow.
std::optional<QColor> CharacterHeatMap::CellColour(const sessions::CharacterWeek& cell) const {
    if (colouring_ == Colouring::RightShare)
        return cell.rightShare ? std::optional(Heat(1 - *cell.rightShare)) : std::nullopt;
    return Heat(cell.meanErrorUnits / kWorstErrorUnits);
}

QString CharacterHeatMap::ToolTipAt(QPoint point) const {
    const sessions::CharacterWeek* cell = CellAt(point);
    if (!cell)
        return {};
    QString text = QStringLiteral("%1, week of %2: %3 keyed, mean error %4 units")
                       .arg(QString::fromStdString(cell->character),
                            WeekStart(cell->weekStartDay).toString(Qt::ISODate))
                       .arg(cell->count)
                       .arg(cell->meanErrorUnits, 0, 'f', 2);
    // The share is printed as a percentage with no decimals, so 0.9 reads "90 %".
    if (cell->rightShare)
        text += QStringLiteral(", %1 % right in practice").arg(*cell->rightShare * 100, 0, 'f', 0);
    return text;
}

bool CharacterHeatMap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Returning true marks the tooltip event handled. Hiding the text when the point has no
        // cell stops an earlier cell's tooltip from lingering.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void CharacterHeatMap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 2, width(), 18), Qt::AlignHCenter,
                     colouring_ == Colouring::RightShare
                         ? QStringLiteral("Characters by week: share keyed right in practice")
                         : QStringLiteral("Characters by week: mean timing error"));
    // With no cells, weeks_ and characters_ are empty too. Returning here keeps the front() and
    // size() − 1 uses below from running.
    if (cells_.empty()) {
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No characters to show"));
        return;
    }
    // Each label is right-aligned in the left margin, 6 px short of the grid, at its row's height.
    for (std::size_t row = 0; row < characters_.size(); ++row) {
        const QRect cell = CellRect(0, row);
        painter.drawText(QRect(0, cell.top(), kLeft - 6, cell.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(characters_[row]));
    }
    // The first and the last week named below, and every week a tick.
    const QRect firstCell = CellRect(0, characters_.size() - 1);
    // The last week's date sits 16 px lower than the first's so the two do not collide when the
    // grid is narrow.
    const QRect lastCell = CellRect(weeks_.size() - 1, characters_.size() - 1);
    painter.drawText(QRect(firstCell.left(), firstCell.bottom() + 4, 100, 16), Qt::AlignLeft,
                     WeekStart(weeks_.front()).toString(Qt::ISODate));
    // With a single week, the first and last dates are the same, so it is drawn once.
    if (weeks_.size() > 1)
        painter.drawText(QRect(lastCell.right() - 100, lastCell.bottom() + 20, 100, 16),
                         Qt::AlignRight, WeekStart(weeks_.back()).toString(Qt::ISODate));
    for (const sessions::CharacterWeek& cell : cells_) {
        const auto week = std::lower_bound(weeks_.begin(), weeks_.end(), cell.weekStartDay);
        const auto character = std::find(characters_.begin(), characters_.end(), cell.character);
        const QRect area = CellRect(static_cast<std::size_t>(week - weeks_.begin()),
                                    static_cast<std::size_t>(character - characters_.begin()));
        const std::optional<QColor> colour = CellColour(cell);
        // Shrinking each fill by one pixel on the right and bottom leaves white lines between
        // cells.
        painter.fillRect(area.adjusted(0, 0, -1, -1), colour.value_or(QColor(225, 225, 225)));
    }
}

} // namespace historyview
