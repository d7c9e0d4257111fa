// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The Key menu and the keyboard as a key, in the real window.
#include "analysisview/AnalysisWindow.h"
#include "analysisview/SummaryPanel.h"
#include "ui/KeyMenu.h"
#include "ui/KeyerDialog.h"
#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

constexpr quint32 kLeftControl = 0xffe3; // X11 keysyms
constexpr quint32 kRightControl = 0xffe4;

class KeySourceTest : public MainWindowFixture {
protected:
    void Choose(key::KeySource source, keyer::Mode mode) {
        ui::KeyMenu& menu = *Window->KeyChoice();
        menu.sourceActions[static_cast<std::size_t>(source)]->trigger();
        menu.modeActions[static_cast<std::size_t>(mode)]->trigger();
    }

    // A key event as the display server sends it: its own time, and for
    // Ctrl which of the two it is.
    void Send(QEvent::Type type, int key, quint32 keysym, std::uint32_t ms, bool repeat = false,
              const QString& text = QString()) {
        QKeyEvent event(type, key, Qt::NoModifier, 0, keysym, 0, text, repeat);
        event.setTimestamp(ms);
        QApplication::sendEvent(Window->logText, &event);
    }

    std::string BoxText() const { return Window->logText->toPlainText().toStdString(); }
};

TEST_F(KeySourceTest, TheKeyMenuComesAfterTheOthersAndOffersModesOnlyForPaddles) {
    ui::MainWindow& window = CreateWindow();
    const QList<QAction*> menus = window.mainMenu->actions();
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(menus.back()->text(), QStringLiteral("&Key"));
    const ui::KeyMenu& menu = *window.KeyChoice();
    EXPECT_TRUE(menu.sourceActions[0]->isChecked()) << "the straight key, as before";
    EXPECT_FALSE(menu.modeActions[0]->isEnabled());
    Choose(key::KeySource::SerialPaddle, keyer::Mode::Ultimatic);
    EXPECT_TRUE(menu.modeActions[3]->isChecked());
    EXPECT_TRUE(menu.keyerSettingsAction->isEnabled());
    // A sound input has no paddles either.
    Choose(key::KeySource::SoundInput, keyer::Mode::Ultimatic);
    EXPECT_EQ(window.KeySetup().source, key::KeySource::SoundInput);
    EXPECT_FALSE(menu.modeActions[0]->isEnabled());
}

// Left Ctrl keys a straight key, timed by the events themselves; repeats
// are not changes; a bracket never types while the keyboard records, and
// types again once it stops.
TEST_F(KeySourceTest, TheKeyboardRecordsByTheEventsTimes) {
    ui::MainWindow& window = CreateWindow();
    window.logText->clear();
    Choose(key::KeySource::Keyboard, keyer::Mode::Straight);
    window.openPortAction->trigger();
    EXPECT_EQ(window.statusLabel->toolTip(), QStringLiteral("Recording the keyboard"));

    Send(QEvent::KeyPress, Qt::Key_Control, kLeftControl, 70'000);
    Send(QEvent::KeyPress, Qt::Key_Control, kLeftControl, 70'030, true);
    Send(QEvent::KeyRelease, Qt::Key_Control, kLeftControl, 70'030, true);
    Send(QEvent::KeyRelease, Qt::Key_Control, kLeftControl, 70'080);
    Send(QEvent::KeyPress, Qt::Key_Control, kRightControl, 70'100); // the dah: not a straight key
    Send(QEvent::KeyRelease, Qt::Key_Control, kRightControl, 70'150);
    Send(QEvent::KeyPress, Qt::Key_BracketLeft, 0, 70'200, false, QStringLiteral("["));
    Send(QEvent::KeyRelease, Qt::Key_BracketLeft, 0, 70'260, false, QStringLiteral("["));
    EXPECT_TRUE(ProcessEventsUntil([&] { return window.Lines().Count() == 4; }));
    EXPECT_EQ(BoxText(), "0\t1\n80\t0\n200\t1\n260\t0\n");

    window.closePortAction->trigger();
    window.logText->moveCursor(QTextCursor::End);
    Press(window.logText, Qt::Key_BracketLeft);
    EXPECT_EQ(BoxText(), "0\t1\n80\t0\n200\t1\n260\t0\n[");
}

// Ctrl pressed for a shortcut is a key press, and the shortcut still works.
TEST_F(KeySourceTest, ShortcutsWorkWhileTheKeyboardRecords) {
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText(QStringLiteral("0\t1\n"));
    Choose(key::KeySource::Keyboard, keyer::Mode::Straight);
    window.openPortAction->trigger();
    Press(window.logText, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(window.logText->textCursor().hasSelection());
}

// The window no longer active while a key is held: the key is let go, in
// the log and in the tone.
TEST_F(KeySourceTest, LosingTheFocusLetsGoOfAKeyHeld) {
    ui::MainWindow& window = CreateWindow();
    window.logText->clear();
    window.monitorCheck->setChecked(true);
    Choose(key::KeySource::Keyboard, keyer::Mode::Straight);
    window.openPortAction->trigger();
    Send(QEvent::KeyPress, Qt::Key_Control, kLeftControl, 5'000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.Lines().Count() == 1; }));
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivate);
    EXPECT_TRUE(ProcessEventsUntil([&] { return window.Lines().Count() == 2; }));
    EXPECT_TRUE(AwaitTonesEnded());
}

// The window closed with a key held, straight or through the keyer: no
// tone is left sounding.
TEST_F(KeySourceTest, ClosingTheWindowWithAKeyHeldLeavesNoToneSounding) {
    for (const keyer::Mode mode : {keyer::Mode::Straight, keyer::Mode::IambicB}) {
        ui::MainWindow& window = CreateWindow();
        window.monitorCheck->setChecked(true);
        Choose(key::KeySource::Keyboard, mode);
        window.openPortAction->trigger();
        Send(QEvent::KeyPress, Qt::Key_Control, kLeftControl, 2'000);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Audio.ActiveTones() > 0; }));
        DestroyWindow();
        EXPECT_TRUE(AwaitTonesEnded()) << keyer::NameOf(mode);
    }
}

// The source, mode and speed are kept in [key], written only once chosen,
// and read back by the next window.
TEST_F(KeySourceTest, TheChoiceIsKeptInTheSettings) {
    {
        ui::MainWindow& window = CreateWindow();
        Choose(key::KeySource::Keyboard, keyer::Mode::IambicA);
        window.KeyChoice()->OpenKeyerDialog();
        ui::KeyerDialog& dialog = *window.KeyChoice()->Dialog();
        dialog.speed->setValue(28);
        dialog.weighting->setValue(55);
        dialog.ratio->setValue(3.5);
        dialog.accept();
        DestroyWindow();
    }
    const std::string file = Dir.Read("Tappolog.ini");
    EXPECT_NE(file.find("[key]\nsource=keyboard\nmode=iambic-a\nwpm=28\nweight=55\nratio10=35\n"),
              std::string::npos)
        << file;
    ui::MainWindow& again = CreateWindow();
    EXPECT_EQ(again.KeySetup().source, key::KeySource::Keyboard);
    EXPECT_EQ(again.KeySetup().keyer.mode, keyer::Mode::IambicA);
    EXPECT_EQ(again.KeySetup().keyer.wpm, 28);
    EXPECT_EQ(again.KeySetup().keyer.dahDitRatio, 3.5);
    DestroyWindow();

    // The sound input and the device it listens to.
    Dir.Write("Tappolog.ini", "[key]\nsource=sound-input\ndevice=pulse\n");
    ui::MainWindow& sound = CreateWindow();
    EXPECT_EQ(sound.KeySetup().source, key::KeySource::SoundInput);
    EXPECT_EQ(sound.KeySetup().soundDevice, "pulse");
    EXPECT_TRUE(sound.KeyChoice()->sourceActions[3]->isChecked());
}

// A hand-edited [key] that names nothing known, or numbers out of range:
// the straight key and a keyer within its ranges, never a failed start.
TEST_F(KeySourceTest, AnEditedKeySectionOutOfRangeStartsWithinTheRanges) {
    Dir.Write("Tappolog.ini",
              "[key]\nsource=/dev/ttyS0\nmode=fast\nwpm=9999\nweight=-40\nratio10=abc\n");
    ui::MainWindow& window = CreateWindow();
    const recording::KeySetup setup = window.KeySetup();
    EXPECT_EQ(setup.source, key::KeySource::SerialKey);
    EXPECT_EQ(setup.keyer.mode, recording::KeySetup{}.keyer.mode);
    EXPECT_EQ(setup.keyer.wpm, 60);
    EXPECT_EQ(setup.keyer.weightPct, 25);
    EXPECT_GE(setup.keyer.dahDitRatio, 2);
    EXPECT_LE(setup.keyer.dahDitRatio, 6);
}

// A keyer's recording in the box: the analysis also shows how the paddles
// were worked, from the contacts the keyer took.
TEST_F(KeySourceTest, TheAnalysisOfAKeyersRecordingShowsThePaddleWork) {
    UseManualAudio();
    ui::MainWindow& window = CreateWindow();
    window.logText->clear();
    Choose(key::KeySource::Keyboard, keyer::Mode::IambicA);
    window.openPortAction->trigger();
    Capture.AdvanceMs(5);
    // A squeeze: the dit, then the dah held with it, both let go together.
    Send(QEvent::KeyPress, Qt::Key_Control, kLeftControl, 1'000);
    Capture.AdvanceMs(20);
    Send(QEvent::KeyPress, Qt::Key_Control, kRightControl, 1'020);
    Capture.AdvanceMs(600);
    Send(QEvent::KeyRelease, Qt::Key_Control, kLeftControl, 1'620);
    Send(QEvent::KeyRelease, Qt::Key_Control, kRightControl, 1'620);
    Capture.AdvanceMs(1000);
    window.closePortAction->trigger();
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.Lines().Count() >= 8; })) << BoxText();
    window.analysisAction->trigger();
    ASSERT_NE(window.Analysis(), nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return !window.Analysis()->summary->ValueOf(QStringLiteral("Squeezed marks")).isEmpty();
    }));
    EXPECT_TRUE(window.Analysis()
                    ->summary->ValueOf(QStringLiteral("Squeezed marks"))
                    .startsWith(QStringLiteral("100.0 %")))
        << window.Analysis()->summary->ValueOf(QStringLiteral("Squeezed marks")).toStdString();

    // The box replaced: no keyer's keying any more, no paddle figures.
    window.logText->setPlainText(QStringLiteral("0\t1\n60\t0\n"));
    window.DeleteAll();
    window.logText->setPlainText(QStringLiteral("0\t1\n60\t0\n"));
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return window.Analysis()->summary->ValueOf(QStringLiteral("Squeezed marks")).isEmpty();
    }));
}

} // namespace
