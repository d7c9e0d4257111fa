// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The Key menu: the source a recording hears, the keyer's mode and speed,
// kept in the settings' [key] section; and the keyboard as a key while it
// records.
#include "ui/MainWindow.h"

#include "keyer/KeyerSettings.h"
#include "ui/Application.h"
#include "ui/KeyMenu.h"
#include "ui/KeyboardKey.h"

#include <cmath>
#include <string>

namespace ui {

void MainWindow::BuildKey() {
    keyMenu_ = new KeyMenu(*mainMenu, *this,
                           [this] { Application::Guarded([this] { KeySetupChanged(); }); });
}

const recording::KeySetup& MainWindow::KeySetup() const {
    return keyMenu_->Setup();
}

void MainWindow::KeySetupChanged() {
    keySettingsChanged_ = true;
    if (!recording_.Running())
        return;
    const recording::KeySetup& setup = keyMenu_->Setup();
    const recording::KeySetup& recorded = recording_.Setup();
    // Another source, or a keyer that now keys or no longer does: the
    // recording moves to it, as Open moves it to another port. A new mode
    // or speed goes on with the keying.
    if (setup.source != recorded.source || setup.KeyerKeys() != recorded.KeyerKeys())
        OpenPort();
    else
        recording_.Configure(setup.keyer);
    if (paddleKeying_)
        paddleKeying_->settings = setup.keyer;
}

void MainWindow::ListenToKeyboard(bool listen) {
    if (!listen) {
        keyboardKey_.reset(); // lets go of a key held: no tone sticks
        return;
    }
    keyboardKey_ = std::make_unique<KeyboardKey>(
        *this, [this](keyer::Paddle paddle, bool closed, std::uint32_t eventMs) {
            recording_.KeyboardContact(paddle, closed, eventMs);
        });
}

namespace {

// Whole numbers, as the dialog sets them: the ratio in tenths.
constexpr double kRatioScale = 10;

std::int32_t Whole(double value) {
    return static_cast<std::int32_t>(std::lround(value));
}

} // namespace

void MainWindow::LoadKeySettings() {
    recording::KeySetup setup;
    settings::KeySection defaults;
    defaults.wpm = Whole(setup.keyer.wpm);
    defaults.weight = Whole(setup.keyer.weightPct);
    defaults.ratio10 = Whole(setup.keyer.dahDitRatio * kRatioScale);
    const settings::KeySection stored = settings_.Key(defaults);
    setup.source = key::KeySourceNamed(stored.source).value_or(setup.source);
    setup.keyer.mode = keyer::ModeNamed(stored.mode).value_or(setup.keyer.mode);
    setup.keyer.wpm = stored.wpm;
    setup.keyer.weightPct = stored.weight;
    setup.keyer.dahDitRatio = stored.ratio10 / kRatioScale;
    setup.soundDevice = stored.device;
    keyMenu_->Show(setup);
}

std::optional<settings::KeySection> MainWindow::KeySettingsToSave() const {
    // Written only once the menu was used: the file of someone who never
    // does stays as it was.
    if (!keySettingsChanged_)
        return std::nullopt;
    const recording::KeySetup& setup = keyMenu_->Setup();
    settings::KeySection stored;
    stored.source = std::string(key::NameOf(setup.source));
    stored.mode = std::string(keyer::NameOf(setup.keyer.mode));
    stored.wpm = Whole(setup.keyer.wpm);
    stored.weight = Whole(setup.keyer.weightPct);
    stored.ratio10 = Whole(setup.keyer.dahDitRatio * kRatioScale);
    stored.device = setup.soundDevice;
    return stored;
}

} // namespace ui
