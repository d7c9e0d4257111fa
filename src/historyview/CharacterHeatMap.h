// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Trends.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace historyview {

// Characters down, weeks across, each cell coloured by how that character
// went that week: which characters get better and which stay weak.
class CharacterHeatMap : public QWidget {
public:
    enum class Colouring {
        ErrorUnits, // the mean timing error: green at none, red at half a unit or more
        RightShare, // the share keyed right in practice: green at all, red at none
    };

    explicit CharacterHeatMap(QWidget* parent = nullptr);
    void SetWeeks(std::vector<sessions::CharacterWeek> weeks);
    void SetColouring(Colouring colouring);
    Colouring CurrentColouring() const { return colouring_; }
    // The figures of the cell at a point, as its tooltip says them; empty
    // where there is no cell or nothing was keyed.
    QString ToolTipAt(QPoint point) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Where each cell lies, for the weeks and characters shown.
    QRect CellRect(std::size_t week, std::size_t character) const;
    const sessions::CharacterWeek* CellAt(QPoint point) const;
    std::optional<QColor> CellColour(const sessions::CharacterWeek& cell) const;

    std::vector<sessions::CharacterWeek> cells_;
    std::vector<std::int64_t> weeks_;     // week start days, in order
    std::vector<std::string> characters_; // letters, then figures, then the rest
    Colouring colouring_ = Colouring::ErrorUnits;
};

} // namespace historyview
