// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QObject>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;

namespace ui {

// The rate Export Sound writes at, chosen from the rates players and
// editors expect (44100 Hz for CDs and many devices, 48000 Hz by default).
// A rate from the settings that is not among them is shown as one more.
class SoundRateMenu final : public QObject {
public:
    // Adds the menu to parent, after what it holds.
    explicit SoundRateMenu(QMenu& parent);

    int Rate() const { return rate_; }
    // Whether a rate was chosen in the menu (or shown) since it was made.
    bool Changed() const { return changed_; }
    // Shows a rate read from the settings; one out of range is ignored.
    void Show(int rate);

    QMenu* menu = nullptr;
    std::vector<QAction*> rateActions;

private:
    QAction* AddRate(int rate);

    QActionGroup* rates_ = nullptr;
    int rate_;
    bool changed_ = false;
};

} // namespace ui
