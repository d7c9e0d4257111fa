// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/Application.h"

#include <QMessageBox>

namespace ui {

namespace {
// GUI thread only.
Application::ErrorSink& Sink() {
    // Holds the sink in a function-local static, made on first use, so ShowError and SetErrorSink
    // always share one sink.
    static Application::ErrorSink sink;
    return sink;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowError(error.what());
        // Returning true marks the event as handled, so the event loop goes on with the next
        // event.
        return true;
    }
}

void Application::ShowError(const std::string& message) {
    // An empty std::function tests false, so without a sink the error box is shown.
    if (Sink()) {
        Sink()(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          QString::fromStdString(message));
}

void Application::SetErrorSink(ErrorSink sink) {
    Sink() = std::move(sink);
}

} // namespace ui
