// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "recording/KeySetup.h"
#include "settings/Settings.h"

#include <QObject>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

class KeyerDialog;

// The Key menu: which key a recording hears (a straight key or a paddle on
// the serial port, the keyboard and the USB adapters that act as one, or a
// keyed tone on a sound input, and which input),
// the keyer's mode, and its speed, weighting and ratio in a dialog. Told to
// the window through Changed as they are chosen.
class KeyMenu final : public QObject {
public:
    KeyMenu(QMenuBar& menuBar, QWidget& window, std::function<void()> changed);

    const recording::KeySetup& Setup() const { return setup_; }
    // Shows a setup (read from the settings) without telling Changed.
    void Show(const recording::KeySetup& setup);

    // The [key] section: what the file lacks is a new setup's; a source or
    // mode not known keeps the default.
    static settings::KeySection StoredDefaults();
    void Restore(const settings::KeySection& stored);
    // Written only once the menu was used: the file of someone who never
    // does stays as it was.
    std::optional<settings::KeySection> ToSave() const;

    // Opens the dialog of the keyer's speed, weighting and ratio (not
    // modal: the recording goes on).
    void OpenKeyerDialog();
    // Asks which sound input a recording from one listens to.
    void ChooseSoundDevice();
    KeyerDialog* Dialog() const { return dialog_; }

    QMenu* menu = nullptr;
    std::array<QAction*, 4> sourceActions{}; // in the order of key::KeySource
    std::array<QAction*, 5> modeActions{};   // in the order of keyer::Mode
    QAction* keyerSettingsAction = nullptr;
    QAction* soundDeviceAction = nullptr;

private:
    void Chosen();
    void EnableModes();
    // Something was chosen: noted, and told.
    void Told();

    QWidget& window_;
    std::function<void()> changed_;
    recording::KeySetup setup_;
    QActionGroup* sources_ = nullptr;
    QActionGroup* modes_ = nullptr;
    KeyerDialog* dialog_ = nullptr;
    bool used_ = false; // since it was made
};

} // namespace ui
