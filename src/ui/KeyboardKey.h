// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "keyer/Keyer.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

// The keyboard as a key, while it records: Left Ctrl and [ are the dit
// contact (a straight key's), Right Ctrl and ] the dah contact, which is
// what the common USB practice adapters send. Each change is stamped with
// the time its event carries (the display server's), so a busy window does
// not shift it; a key's auto-repeat is not a change; [ and ] never type
// into the window while it records, but Ctrl still works its shortcuts (a
// Ctrl pressed for one is also a key press). When the window stops being
// the active one, whatever is held is let go, so no tone sticks.
class KeyboardKey final : public QObject {
public:
    using ContactChanged =
        std::function<void(keyer::Paddle paddle, bool closed, std::uint32_t eventMs)>;

    // Listens to the application's keyboard events for the window, from
    // construction to destruction; lets go of what is held when destroyed.
    KeyboardKey(QWidget& window, ContactChanged changed);
    ~KeyboardKey() override;
    KeyboardKey(const KeyboardKey&) = delete;
    KeyboardKey& operator=(const KeyboardKey&) = delete;

    // Lets go of every key held, at the display server's time now.
    void LetGoOfAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The physical keys that work a contact.
    enum class Key : std::uint8_t { LeftControl, RightControl, LeftBracket, RightBracket };
    static constexpr std::size_t kKeys = 4;

    // The key an event is, if it is one of ours.
    static bool KeyOf(const QKeyEvent& event, Key& key);
    static keyer::Paddle PaddleOf(Key key);
    void Change(Key key, bool down, std::uint32_t eventMs);
    // The display server's time now, from the last event's time and how
    // long ago it came.
    std::uint32_t EventClockNow() const;

    QWidget& window_;
    ContactChanged changed_;
    std::array<bool, kKeys> held_{};
    std::uint32_t lastEventMs_ = 0;
    std::chrono::steady_clock::time_point lastEventAt_ = std::chrono::steady_clock::now();
    bool anyEvent_ = false;
};

} // namespace ui
