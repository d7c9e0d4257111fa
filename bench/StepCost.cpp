// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// What one playback step and one recorded line cost with logs of 100, 10^4
// and 10^6 lines (a step must not grow with the log), and the processor time
// of the program idle, recording with the key still, and playing silence.
#include "Figures.h"
#include "Percentiles.h"
#include "audio/PacedOutput.h"
#include "support/FakeSerial.h"
#include "support/ManualTimers.h"
#include "support/RecordedMessageBoxes.h"
#include "support/ScriptedFileDialogs.h"
#include "timing/Clock.h"
#include "timing/SystemTimers.h"
#include "tone/ToneSynthesis.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string AlternatingLog(int lines, int spacingMs) {
    std::string log;
    log.reserve(static_cast<std::size_t>(lines) * 12);
    for (int i = 0; i < lines; ++i)
        log += std::to_string(500 + i * spacingMs) + (i % 2 == 0 ? "\t1\n" : "\t0\n");
    return log;
}

// The real window on the paced output, with the given timers and the test
// fakes; the real clock drives the mix.
template <class Timers> struct Bench {
    Timers timers;
    testing_support::FakeSerialPorts serial;
    testing_support::RecordedMessageBoxes messages;
    testing_support::ScriptedFileDialogs dialogs;
    timing::SteadyClock clock;
    audio::ToneScheduler mixer{tone::Shape(), clock};
    audio::PacedOutput output{mixer};
    ui::MainWindow window{nullptr,
                          ui::Services{timers, serial, mixer, messages, dialogs, "/nonexistent/"}};
    ~Bench() {
        output.Stop();
        mixer.Shutdown();
    }
};

void MeasureCosts(int lines) {
    Bench<testing_support::ManualTimers> bench;
    testing_support::ManualTimers& timers = bench.timers;
    ui::MainWindow& window = bench.window;
    window.logText->setPlainText(QString::fromStdString(AlternatingLog(lines, 40)));

    // The player walks by the mix clock, which runs for real: each step is
    // let fall due in real time, so every measured step places its tone.
    std::vector<double> steps;
    window.playAction->trigger();
    for (int i = 0; i < 100 && !timers.pendingDelays().empty(); ++i) {
        const std::uint32_t delay = timers.pendingDelays().front();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        timers.advance(delay); // posts the step
        const std::int64_t began = timing::SteadyNowNs();
        QCoreApplication::processEvents();
        steps.push_back((timing::SteadyNowNs() - began) / 1e3);
    }
    const std::uint64_t placed = window.Playback().TonesPlaced();
    window.closePortAction->trigger();

    std::vector<double> appends;
    for (int i = 0; i < 200; ++i) {
        window.Events()->KeyChanged({i, i % 2 == 1});
        const std::int64_t began = timing::SteadyNowNs();
        QCoreApplication::processEvents();
        appends.push_back((timing::SteadyNowNs() - began) / 1e3);
    }
    std::printf("log of %7d lines: one step %7.1f us, one recorded line %7.1f us (medians); "
                "%zu steps placed %llu tones\n",
                lines, bench::Percentiles(steps).Middle(), bench::Percentiles(appends).Middle(),
                steps.size(), static_cast<unsigned long long>(placed));
}

double CpuShareWhileRunning(QApplication& application, int ms) {
    const double before = ProcessCpuSeconds();
    QTimer::singleShot(ms, &application, &QCoreApplication::quit);
    application.exec();
    return 100.0 * (ProcessCpuSeconds() - before) / (ms / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::Application application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    for (int lines : {100, 10000, 1000000})
        MeasureCosts(lines);

    Bench<timing::SystemTimers> bench;
    ui::MainWindow& window = bench.window;
    std::printf("processor time, idle:                   %.2f%% of one core\n",
                CpuShareWhileRunning(application, 3000));
    window.openPortAction->trigger();
    std::printf("processor time, recording, key still:   %.2f%% of one core\n",
                CpuShareWhileRunning(application, 3000));
    window.closePortAction->trigger();
    std::string silence;
    for (int i = 0; i < 200; ++i)
        silence += std::to_string(i * 50) + "\t0\n";
    window.logText->setPlainText(QString::fromStdString(silence));
    window.playAction->trigger();
    std::printf("processor time, playing silence:        %.2f%% of one core\n",
                CpuShareWhileRunning(application, 3000));
    window.closePortAction->trigger();
    return 0;
}
