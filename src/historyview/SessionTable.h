// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "sessions/Session.h"

#include <QTableWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace historyview {

// The sessions a row each, in the order given: when (in the time zone each
// was keyed in), how long, what kind, how fast, how accurate, and whether
// it ended well.
class SessionTable : public QTableWidget {
public:
    explicit SessionTable(QWidget* parent = nullptr);
    // Keeps the chosen session chosen when it is still listed.
    void Show(const std::vector<sessions::SessionSummary>& sessions);
    std::int64_t IdAt(int row) const;
    std::optional<std::int64_t> ChosenId() const;
    void Choose(std::int64_t id);
};

} // namespace historyview
