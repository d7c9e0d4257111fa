// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/MenuShortcuts.h"

#include "ui/Application.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

MenuShortcuts::MenuShortcuts(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

MenuShortcuts::~MenuShortcuts() {
    qApp->removeEventFilter(this);
}

void MenuShortcuts::Add(QAction* action) {
    // Qt's own shortcut handling would defer to the focused control and pass
    // the keys of disabled items on; this filter decides alone.
    action->setShortcutContext(Qt::WidgetShortcut);
    actions_.push_back(action);
}

QAction* MenuShortcuts::ActionFor(QEvent* event) const {
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const auto modifiers = keyEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                    Qt::AltModifier | Qt::MetaModifier);
    const QKeySequence pressed(QKeyCombination(modifiers, static_cast<Qt::Key>(keyEvent->key())));
    for (QAction* action : actions_) {
        if (action->shortcut() == pressed)
            return action;
    }
    return nullptr;
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_)
        return false;
    QAction* action = ActionFor(event);
    if (action == nullptr)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claiming the override keeps Qt's shortcut map out; the key press
        // then comes back here.
        event->accept();
        return true;
    }
    if (action->isEnabled())
        Application::Guarded([action] { action->trigger(); });
    return true;
}

} // namespace ui
