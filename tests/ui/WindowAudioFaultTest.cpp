// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "audio/OutputWatchdog.h"
#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <chrono>

namespace {

using namespace std::chrono_literals;
constexpr int kPort = 1;

// The window's tones against an output that renders at the real pace, so a
// tone is still sounding when the output dies or the program exits.
class WindowAudioFaultTest : public MainWindowFixture {
protected:
    void AwaitTonesHeard(std::size_t tones) {
        ProcessEventsUntil([&] { return Capture.Tones().size() >= tones; });
    }
};

TEST_F(WindowAudioFaultTest, OutputDyingMidToneEndsTheToneAndTheWindowCarriesOn) {
    audio::OutputWatchdog watchdog(
        Audio, [this] { return Capture.Running(); }, 200ms, 10ms);
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText("0\t1\n60000\t0\n");
    window.playAction->trigger(); // a minute-long tone starts at once
    AwaitTonesHeard(1);
    ASSERT_TRUE(Audio.HasWork());

    Capture.Fail();
    ASSERT_TRUE(ProcessEventsUntil([&] { return watchdog.OutputLost(); }));
    EXPECT_FALSE(Audio.HasWork()) << "the tone ended with the output";
    EXPECT_EQ(window.statusLabel->text(), "Playing") << "playback goes on, silent";
    EXPECT_EQ(Timers.pendingDelays().size(), 1u);

    // Recording still logs every change; the monitor's tone is silent and ends at key-up.
    window.logText->clear();
    window.openPortButton->click();
    Key(kPort, true);
    Key(kPort, false);
    EXPECT_FALSE(Audio.HasWork());
    EXPECT_EQ(window.Lines().Count(), 2);
    EXPECT_EQ(Capture.Tones().size(), 1u) << "later tones are silent";
    window.closePortAction->trigger();
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
}

// Exit while a minute-long tone plays, the monitor's tone sounds, a playback
// step is pending and a recording runs: everything ends promptly, the way
// the program's own exit does it.
TEST_F(WindowAudioFaultTest, ExitWithTonesAndTimersInFlightEndsPromptly) {
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText("0\t1\n60000\t0\n");
    window.playAction->trigger();
    window.openPortButton->click(); // records while the playback goes on
    Key(kPort, true);
    AwaitTonesHeard(2);
    ASSERT_EQ(Audio.ActiveTones(), 2);
    ASSERT_FALSE(Timers.pendingDelays().empty());

    const auto began = std::chrono::steady_clock::now();
    window.exitAction->trigger();
    Window.reset();
    Capture.Stop();
    Audio.Shutdown();
    const auto took = std::chrono::steady_clock::now() - began;

    EXPECT_LT(took, 5s) << "exit waited for the tones to play out";
    EXPECT_FALSE(Audio.HasWork());
    EXPECT_TRUE(Timers.pendingDelays().empty());
    EXPECT_EQ(Timers.tightTimingRequests(), 0);
    EXPECT_EQ(Serial.OpenLines(kPort), 0);
    EXPECT_TRUE(Dir.Exists("Tappolog.ini"));
}

} // namespace
