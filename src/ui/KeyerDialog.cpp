// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/KeyerDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

namespace ui {

namespace {

// Makes a spin box owned by parent, so Qt deletes it with the dialog; decimals and step set how a
// value is shown and stepped, such as 1 decimal and 0.1 for a ratio of 3.0 to 3.1.
QDoubleSpinBox* SpinBox(QWidget* parent, double low, double high, int decimals, double step,
                        const QString& suffix) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    return box;
}

} // namespace

KeyerDialog::KeyerDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Keyer"));
    setObjectName(QStringLiteral("keyerDialog"));
    auto* form = new QFormLayout(this);
    speed = SpinBox(this, keyer::kSlowestWpm, keyer::kFastestWpm, 0, 1, QStringLiteral(" WPM"));
    weighting = SpinBox(this, keyer::kLightestWeightPct, keyer::kHeaviestWeightPct, 0, 1,
                        QStringLiteral(" %"));
    ratio = SpinBox(this, keyer::kLowestDahDitRatio, keyer::kHighestDahDitRatio, 1, 0.1, QString());
    // The & marks each label's Alt shortcut letter, which moves focus to the box in its row.
    form->addRow(QStringLiteral("&Speed:"), speed);
    form->addRow(QStringLiteral("&Weighting:"), weighting);
    form->addRow(QStringLiteral("Dah:dit &ratio:"), ratio);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void KeyerDialog::Show(const keyer::KeyerSettings& settings) {
    // Clamped first, so settings from a file outside the keyer's ranges show as the nearest
    // allowed value; the mode has no control here and is only kept for Settings.
    const keyer::KeyerSettings held = keyer::Clamped(settings);
    mode_ = held.mode;
    speed->setValue(held.wpm);
    weighting->setValue(held.weightPct);
    ratio->setValue(held.dahDitRatio);
}

keyer::KeyerSettings KeyerDialog::Settings() const {
    // The fields go in the order mode, wpm, weightPct, dahDitRatio, and pass through Clamped as in
    // Show, so both ends keep the same rule.
    return keyer::Clamped({mode_, speed->value(), weighting->value(), ratio->value()});
}

} // namespace ui
