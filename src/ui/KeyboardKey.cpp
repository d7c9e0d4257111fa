// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/KeyboardKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

namespace {

// How the display server names the two Ctrl keys: X11's keysyms, and its
// key codes (the Linux input codes plus 8) where no keysym is given.
constexpr quint32 kLeftControlKeysym = 0xffe3;
constexpr quint32 kRightControlKeysym = 0xffe4;
constexpr quint32 kRightControlKeycode = 105;

} // namespace

KeyboardKey::KeyboardKey(QWidget& window, ContactChanged changed)
    : window_(window), changed_(std::move(changed)) {
    qApp->installEventFilter(this);
}

KeyboardKey::~KeyboardKey() {
    qApp->removeEventFilter(this);
    LetGoOfAll();
}

bool KeyboardKey::KeyOf(const QKeyEvent& event, Key& key) {
    switch (event.key()) {
    case Qt::Key_Control:
        // Without a keysym (another platform), a Ctrl key is the left one
        // unless its key code says otherwise.
        if (event.nativeVirtualKey() == kRightControlKeysym ||
            (event.nativeVirtualKey() != kLeftControlKeysym &&
             event.nativeScanCode() == kRightControlKeycode))
            key = Key::RightControl;
        else
            key = Key::LeftControl;
        return true;
    case Qt::Key_BracketLeft:
        key = Key::LeftBracket;
        return true;
    case Qt::Key_BracketRight:
        key = Key::RightBracket;
        return true;
    default:
        return false;
    }
}

keyer::Paddle KeyboardKey::PaddleOf(Key key) {
    return key == Key::LeftControl || key == Key::LeftBracket ? keyer::Paddle::Dit
                                                              : keyer::Paddle::Dah;
}

bool KeyboardKey::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::WindowDeactivate && watched == &window_) ||
        (type == QEvent::ApplicationStateChange &&
         QApplication::applicationState() != Qt::ApplicationActive)) {
        LetGoOfAll();
        return false;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Only while the window, or a control in it, has the keyboard.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != &window_ || !window_.isActiveWindow())
        return false;
    const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
    Key key{};
    if (!KeyOf(keyEvent, key))
        return false;
    const bool bracket = key == Key::LeftBracket || key == Key::RightBracket;
    if (!keyEvent.isAutoRepeat())
        Change(key, type == QEvent::KeyPress, static_cast<std::uint32_t>(keyEvent.timestamp()));
    // A bracket is the key's alone; Ctrl goes on to the shortcuts.
    return bracket;
}

void KeyboardKey::Change(Key key, bool down, std::uint32_t eventMs) {
    lastEventMs_ = eventMs;
    lastEventAt_ = std::chrono::steady_clock::now();
    anyEvent_ = true;
    const keyer::Paddle paddle = PaddleOf(key);
    auto contactClosed = [&] {
        bool closed = false;
        for (std::size_t i = 0; i < kKeys; ++i)
            closed = closed || (held_[i] && PaddleOf(static_cast<Key>(i)) == paddle);
        return closed;
    };
    const bool before = contactClosed();
    held_[static_cast<std::size_t>(key)] = down;
    const bool after = contactClosed();
    if (after != before)
        changed_(paddle, after, eventMs);
}

std::uint32_t KeyboardKey::EventClockNow() const {
    if (!anyEvent_)
        return 0;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - lastEventAt_);
    return lastEventMs_ + static_cast<std::uint32_t>(since.count());
}

void KeyboardKey::LetGoOfAll() {
    const std::uint32_t now = EventClockNow();
    for (std::size_t i = 0; i < kKeys; ++i)
        if (held_[i])
            Change(static_cast<Key>(i), false, now);
}

} // namespace ui
