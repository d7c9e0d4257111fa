// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/KeyerSettings.h"

#include <QDialog>

class QDoubleSpinBox;

namespace ui {

// The keyer's speed, weighting and dah:dit ratio, each within the range a
// keyer is set to.
class KeyerDialog final : public QDialog {
public:
    explicit KeyerDialog(QWidget* parent);

    void Show(const keyer::KeyerSettings& settings);
    // The settings shown, the mode left as it was given.
    keyer::KeyerSettings Settings() const;

    QDoubleSpinBox* speed = nullptr;
    QDoubleSpinBox* weighting = nullptr;
    QDoubleSpinBox* ratio = nullptr;

private:
    keyer::Mode mode_ = keyer::Mode::IambicB;
};

} // namespace ui
