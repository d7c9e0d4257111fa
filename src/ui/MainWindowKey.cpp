// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The Key menu: the source a recording hears and the keyer's mode and
// speed, followed by a recording under way; and the keyboard as a key while
// it records.
#include "ui/MainWindow.h"

#include "keyer/KeyerSettings.h"
#include "ui/Application.h"
#include "ui/KeyMenu.h"
#include "ui/KeyboardKey.h"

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

} // namespace ui
