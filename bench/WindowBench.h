// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

// What the benchmarks that drive the real main window share: the application
// on the offscreen platform, the real clock and timers, an in-process serial
// port, error boxes recorded instead of shown, and the tone scheduler with
// the program's tone. The window is made on first use, once a benchmark has
// attached its output and tap.
#include "audio/ToneScheduler.h"
#include "support/FakeSerial.h"
#include "support/RecordedMessageBoxes.h"
#include "support/ScriptedFileDialogs.h"
#include "timing/SystemTimers.h"
#include "tone/ToneSynthesis.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

#include <cstdio>
#include <memory>
#include <string>

class OffscreenPlatform {
protected:
    OffscreenPlatform() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
};

class WindowBench : private OffscreenPlatform {
public:
    WindowBench(int& argc, char** argv) : Application(argc, argv) {
        // An error box would wait for a click nobody gives: the run says it and goes on.
        ui::Application::SetErrorSink([](const std::string& message) {
            std::fprintf(stderr, "error in an event handler: %s\n", message.c_str());
        });
    }

    ui::MainWindow& Window() {
        if (!window_)
            window_ = std::make_unique<ui::MainWindow>(
                nullptr, ui::Services{Timers, Serial, Tones, Messages, Dialogs, "/nonexistent/"});
        return *window_;
    }

    ui::Application Application;
    timing::SystemTimers Timers;
    testing_support::FakeSerialPorts Serial;
    testing_support::RecordedMessageBoxes Messages;
    testing_support::ScriptedFileDialogs Dialogs;
    audio::ToneScheduler Tones{tone::Shape(), Timers};

private:
    std::unique_ptr<ui::MainWindow> window_;
};
