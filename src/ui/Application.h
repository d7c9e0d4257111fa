// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <string>

namespace ui {

// The program's application object. An exception that escapes an event
// handler is caught here, shown in an error box, and the program carries on
// with the next event.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error box (or hands the text to the sink a test set).
    static void ShowError(const std::string& message);

    // Runs an event handler, showing any exception it raises.
    template <class Handler> static void Guarded(Handler&& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            ShowError(error.what());
        }
    }

    // Replaces the error box, so tests can record instead of blocking on it.
    // An empty sink restores the box.
    using ErrorSink = std::function<void(const std::string& message)>;
    static void SetErrorSink(ErrorSink sink);
};

} // namespace ui
