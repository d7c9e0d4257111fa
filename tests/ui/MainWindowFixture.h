// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include "support/CaptureOutput.h"
#include "support/FakeSerial.h"
#include "support/ManualTimers.h"
#include "support/QtPrinters.h"
#include "support/RecordedMessageBoxes.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TempDir.h"
#include "tone/ToneSynthesis.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

// The samples a timed tone of durationMs plays: attack, sustain, release.
inline std::size_t ToneSamples(std::int32_t durationMs) {
    return static_cast<std::size_t>(tone::TimedToneSamples(durationMs));
}

// A tone as heard: where it started, in mix samples after log time 0 of
// the playback, and how many samples it played.
struct HeardTone {
    std::int64_t at;
    std::size_t samples;
    bool operator==(const HeardTone&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const HeardTone& tone) {
    return out << "{at " << tone.at << ", " << tone.samples << " samples}";
}
// The tone a log's key-down interval from fromMs to toMs sounds as.
inline HeardTone IntervalTone(std::int32_t fromMs, std::int32_t toMs) {
    return {fromMs * 8, ToneSamples(toMs - fromMs)};
}

// The real main window on the offscreen platform, with its settings file in a
// fresh directory and error boxes recorded instead of shown.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::SetErrorSink(
            [this](const std::string& message) { ErrorBoxes.push_back(message); });
    }

    void TearDown() override {
        DestroyWindow();
        ui::Application::SetErrorSink([](const std::string& message) {
            ADD_FAILURE() << "unexpected error box: " << message;
        });
    }

    // Creates and shows the window the way the program's entry does.
    ui::MainWindow& CreateWindow() {
        Window = std::make_unique<ui::MainWindow>(
            nullptr,
            ui::Services{Timers, Serial, Audio, Messages, Dialogs, Dir.Path(""), LibraryPath});
        Window->show();
        Window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        return *Window;
    }

    // The orderly shutdown: hidden (which saves the settings), then destroyed.
    void DestroyWindow() {
        if (!Window)
            return;
        if (Window->isVisible())
            Window->hide();
        Window.reset();
    }

    // The mix clock moves only when a test moves it (see Step).
    void UseManualAudio() {
        Capture.MakeManual();
        manualAudio_ = true;
    }

    // Waits (or, with manual audio, renders) until every tone has ended.
    bool AwaitTonesEnded() {
        if (manualAudio_) {
            for (int i = 0; i < 1000 && Audio.HasWork(); ++i)
                Capture.AdvanceMs(100);
            return !Audio.HasWork();
        }
        return ProcessEventsUntil([this] { return !Audio.HasWork(); });
    }

    // The sample count of every tone played, in the order their voices
    // opened, once all of them have ended.
    std::vector<std::size_t> ToneLengths() {
        EXPECT_TRUE(AwaitTonesEnded());
        std::vector<std::size_t> lengths;
        for (audio::ToneId tone : Capture.Tones())
            lengths.push_back(Capture.Samples(tone).size());
        return lengths;
    }

    // Every tone of the playback, once all have ended, in the order they started.
    std::vector<HeardTone> Heard() {
        EXPECT_TRUE(AwaitTonesEnded());
        const std::int64_t origin = Window->Playback().SampleOf(0);
        std::vector<HeardTone> heard;
        for (audio::ToneId tone : Capture.Tones())
            heard.push_back({Capture.FirstSample(tone) - origin, Capture.Samples(tone).size()});
        std::sort(heard.begin(), heard.end(),
                  [](const HeardTone& a, const HeardTone& b) { return a.at < b.at; });
        return heard;
    }

    // Moves the clocks to the next timer and lets its step run; with manual
    // audio the output renders up to there first.
    void Step(std::uint32_t delay) {
        if (manualAudio_)
            Capture.AdvanceMs(delay);
        Timers.advance(delay);
        QCoreApplication::processEvents();
    }

    // Steps playback along its own timers until it ends (or `limit` steps);
    // returns the milliseconds from Play to its end.
    std::int64_t PlayToTheEnd(int limit = 1000) {
        std::int64_t elapsed = 0;
        for (int i = 0; i < limit && !Timers.pendingDelays().empty(); ++i) {
            const std::uint32_t delay = Timers.pendingDelays().front();
            Step(delay);
            elapsed += delay;
        }
        EXPECT_TRUE(Timers.pendingDelays().empty()) << "playback should have ended";
        return elapsed;
    }

    // Every tone played, once all have ended, by its sample count.
    std::multiset<std::size_t> TonesPlayed() {
        const std::vector<std::size_t> lengths = ToneLengths();
        return std::multiset<std::size_t>(lengths.begin(), lengths.end());
    }

    // Runs the window's events until done() holds, or the limit has passed
    // so that a fault fails the test instead of hanging it; returns done().
    template <class Done>
    bool
    ProcessEventsUntil(Done done,
                       std::chrono::steady_clock::duration limitAfter = std::chrono::seconds(10)) {
        const auto limit = std::chrono::steady_clock::now() + limitAfter;
        while (!done() && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

    // Changes the key on a fake port once the watcher has taken every earlier
    // change, and returns once the change is in the log.
    void Key(int port, bool down) {
        Serial.AwaitChangesTaken(port);
        const int before = Window->Lines().Count();
        Serial.SetDsr(port, down);
        ProcessEventsUntil([&] { return Window->Lines().Count() != before; });
    }

    void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        target->setFocus();
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }

    testing_support::TempDir Dir;
    testing_support::ManualTimers Timers;
    testing_support::FakeSerialPorts Serial;
    audio::ToneScheduler Audio{tone::Shape(), Timers};
    testing_support::CaptureOutput Capture{Audio};
    bool manualAudio_ = false;
    testing_support::RecordedMessageBoxes Messages;
    testing_support::ScriptedFileDialogs Dialogs;
    std::unique_ptr<ui::MainWindow> Window;
    std::vector<std::string> ErrorBoxes;
    // The session library the window keeps recordings in; empty: none.
    std::string LibraryPath;
};
