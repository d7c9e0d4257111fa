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

void MainWindow::LoadKeySettings() {
    recording::KeySetup setup;
    setup.source =
        key::KeySourceNamed(settingsFile_->ReadString("key", "source", "")).value_or(setup.source);
    setup.keyer.mode =
        keyer::ModeNamed(settingsFile_->ReadString("key", "mode", "")).value_or(setup.keyer.mode);
    // Whole numbers, as the dialog sets them: the ratio in tenths.
    auto read = [&](const char* name, double fallback, double scale) {
        return settingsFile_->ReadInteger(
                   "key", name, static_cast<std::int32_t>(std::lround(fallback * scale))) /
               scale;
    };
    setup.keyer.wpm = read("wpm", setup.keyer.wpm, 1);
    setup.keyer.weightPct = read("weight", setup.keyer.weightPct, 1);
    setup.keyer.dahDitRatio = read("ratio10", setup.keyer.dahDitRatio, 10);
    setup.soundDevice = settingsFile_->ReadString("key", "device", "");
    keyMenu_->Show(setup);
}

void MainWindow::SaveKeySettings() {
    // Written only once the menu was used: the file of someone who never
    // does stays as it was.
    if (!keySettingsChanged_)
        return;
    const recording::KeySetup& setup = keyMenu_->Setup();
    auto whole = [](double value) {
        return std::to_string(std::lround(value));
    };
    const std::pair<const char*, std::string> values[] = {
        {"source", std::string(key::NameOf(setup.source))},
        {"mode", std::string(keyer::NameOf(setup.keyer.mode))},
        {"wpm", whole(setup.keyer.wpm)},
        {"weight", whole(setup.keyer.weightPct)},
        {"ratio10", whole(setup.keyer.dahDitRatio * 10)},
        {"device", setup.soundDevice},
    };
    for (const auto& [name, value] : values) {
        if (const std::error_code error = settingsFile_->WriteString("key", name, value)) {
            Application::ShowError("Unable to write to " + settingsFile_->Path() + " (" +
                                   error.message() + ")");
            return;
        }
    }
}

} // namespace ui
