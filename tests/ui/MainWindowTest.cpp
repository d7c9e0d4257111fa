// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "log/KeyingLog.h"
#include "ui/MainWindowFixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>

#include <set>

namespace {

using MainWindowTest = MainWindowFixture;

// Returns the whole editor text, so tests can compare the log with one exact string.
QString LogText(const ui::MainWindow& window) {
    return window.logText->toPlainText();
}

// With no settings file in the fresh directory, the window opens in its default state: frame at
// 192,107 and 276 by 332, port COM1, monitor checked, the sample keying log loaded (14 lines) and
// the focus in the log box.
TEST_F(MainWindowTest, FirstStartShowsTheLayout) {
    ui::MainWindow& window = CreateWindow();
    EXPECT_EQ(window.windowTitle(), "Tappolog");
    // The frame is read through the window's own Left/Top/Width/Height; these same four numbers
    // appear as top, left, width and height in the settings file that the Exit test reads back.
    EXPECT_EQ(QRect(window.Left(), window.Top(), window.Width(), window.Height()),
              QRect(192, 107, 276, 332));
    EXPECT_EQ(window.portList->currentText(), "COM1");
    EXPECT_EQ(window.portList->toolTip(), "fake:COM1 (not present)")
        << "the tooltip names the device";
    EXPECT_TRUE(window.monitorCheck->isChecked());
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
    EXPECT_EQ(LogText(window), QString::fromLatin1(keylog::SampleKeyingLog));
    EXPECT_EQ(window.Lines().Count(), 14);
    EXPECT_EQ(QApplication::focusWidget(), window.logText);

    // Each control's expected geometry is relative to controlPanel. The caption is checked only
    // for buttons, so the empty caption given for the port list is never compared.
    struct Control {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    for (const Control& c : {Control{window.portList, {8, 8, 73, 20}, ""},
                             Control{window.monitorCheck, {96, 9, 129, 17}, "&Realtime Monitor"},
                             Control{window.openPortButton, {8, 32, 75, 25}, "&Open(F5)"},
                             Control{window.playButton, {96, 32, 75, 25}, "&Play(F6)"}}) {
        // All four controls must sit directly on the panel, and the panel's rectangle must be
        // exactly the one listed.
        EXPECT_EQ(c.widget->parentWidget(), window.controlPanel)
            << c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
    }
    EXPECT_EQ(window.statusLabel->pos(), QPoint(182, 39));
    EXPECT_EQ(window.controlPanel->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(window.controlPanel->height(), 65);
    // The panel is 65 pixels high at the top and spans the full width. The log box starts at 65
    // and runs down to the central widget's last row; QRect::bottom is inclusive, hence height
    // minus 1.
    EXPECT_EQ(window.controlPanel->width(), window.centralWidget()->width())
        << "the panel spans the top";
    EXPECT_EQ(window.logText->geometry().top(), 65);
    EXPECT_EQ(window.logText->geometry().bottom(), window.centralWidget()->height() - 1);
    QStringList ports;
    for (int i = 0; i < window.portList->count(); ++i)
        ports << window.portList->itemText(i);
    // The list always offers the nine names COM1 to COM9, whichever ports the fake serial reports
    // as present.
    EXPECT_EQ(ports, QStringList(
                         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

// Tab is pressed once per expected widget, starting from the log box. The fifth press must land on
// the log box again, which shows the cycle closes with no extra stop.
TEST_F(MainWindowTest, TabMovesThroughTheControlsInOrder) {
    ui::MainWindow& window = CreateWindow();
    const std::vector<QWidget*> expected = {window.portList, window.monitorCheck,
                                            window.openPortButton, window.playButton,
                                            window.logText};
    window.logText->setFocus();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

// Each menu's action list must match the expected items exactly and in order, including the
// separators. Separators are QActions with empty text and no shortcut. Play's item shortcut is F2;
// the F6 in the button caption is checked separately in F6IsBoundToNothing.
TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndShortcuts) {
    ui::MainWindow& window = CreateWindow();
    EXPECT_EQ(window.fileMenu->title(), "&File");
    EXPECT_EQ(window.editMenu->title(), "&Edit");
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    const std::vector<Item> fileItems = {{window.openPortAction, "&Open Port/Record", Qt::Key_F5},
                                         {window.playAction, "&Play", Qt::Key_F2},
                                         {window.closeSeparator, "", {}},
                                         {window.closePortAction, "&Close Port/Stop", Qt::Key_F4},
                                         {window.exitSeparator, "", {}},
                                         {window.exitAction, "E&xit", Qt::CTRL | Qt::Key_W}};
    const std::vector<Item> editItems = {
        {window.copyAction, "&Copy", Qt::CTRL | Qt::Key_C},
        {window.selectAllAction, "Select &All", Qt::CTRL | Qt::Key_A},
        {window.deleteAllAction, "&Delete All", Qt::CTRL | Qt::Key_E}};
    for (auto [menu, items] :
         {std::pair{window.fileMenu, fileItems}, std::pair{window.editMenu, editItems}}) {
        // ASSERT stops this test if the count differs, so the indexed loop below never reads past
        // the end of the menu's actions.
        ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(menu->actions()[static_cast<qsizetype>(i)], items[i].action);
            EXPECT_EQ(items[i].action->text(), items[i].caption);
            EXPECT_EQ(items[i].action->shortcut(), items[i].shortcut);
            // On first start every item is enabled, the separators included.
            EXPECT_TRUE(items[i].action->isEnabled());
        }
    }
}

// Every shortcut but Exit reaches its item from every control that can hold
// the focus, before the control's own use of the key.
TEST_F(MainWindowTest, ShortcutsWorkWhicheverControlHasTheFocus) {
    // Every focusable control is paired with every shortcut. Each pair must fire its item exactly
    // once, so a control cannot take the key for itself first: Ctrl+A in the editor, F4 or Ctrl+C
    // in the combo box, Ctrl+E anywhere.
    ui::MainWindow& window = CreateWindow();
    struct Shortcut {
        QAction* item;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<Shortcut> shortcuts = {
        {window.openPortAction, Qt::Key_F5, Qt::NoModifier},
        {window.playAction, Qt::Key_F2, Qt::NoModifier},
        {window.closePortAction, Qt::Key_F4, Qt::NoModifier},
        {window.copyAction, Qt::Key_C, Qt::ControlModifier},
        {window.selectAllAction, Qt::Key_A, Qt::ControlModifier},
        {window.deleteAllAction, Qt::Key_E, Qt::ControlModifier}};
    for (QWidget* focus :
         std::vector<QWidget*>{window.logText, window.portList, window.monitorCheck,
                               window.openPortButton, window.playButton}) {
        for (const Shortcut& s : shortcuts) {
            // A fresh spy per press, so the count of 1 belongs to this key and this focus alone.
            QSignalSpy triggered(s.item, &QAction::triggered);
            Press(focus, s.key, s.modifiers);
            EXPECT_EQ(triggered.count(), 1)
                << s.item->text().toStdString() << " from " << focus->objectName().toStdString();
            // Play disables the monitor switch, which then gives up the focus.
            if (s.item != window.playAction) {
                EXPECT_EQ(QApplication::focusWidget(), focus)
                    << s.item->text().toStdString() << " from "
                    << focus->objectName().toStdString();
            }
            // Close resets Open and Play. Without it, a port opened by F5 would still be open when
            // the next control presses F5 again.
            window.closePortAction->trigger(); // back to idle for the next key
        }
    }
    // F4 normally drops down a combo box's list; here the shortcut must win, so the popup stays
    // closed.
    EXPECT_FALSE(window.portList->view()->isVisible()) << "F4 must not open the port list";
}

// Every QAction the window owns is watched, along with the Play button's clicked signal. F6
// pressed from the editor, the combo box and the button must trigger none of them and must leave
// the log text untouched.
TEST_F(MainWindowTest, F6IsBoundToNothing) {
    ui::MainWindow& window = CreateWindow();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* item : window.findChildren<QAction*>())
        spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
    QSignalSpy played(window.playButton, &QPushButton::clicked);
    for (QWidget* focus : std::vector<QWidget*>{window.logText, window.portList, window.playButton})
        Press(focus, Qt::Key_F6);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(played.count(), 0);
    EXPECT_EQ(LogText(window), QString::fromLatin1(keylog::SampleKeyingLog));
}

// The first five characters of the sample log are selected. Ctrl+C is then pressed while the port
// list has the focus: the log's selection is copied, not the combo box's text, and the port choice
// stays COM1.
TEST_F(MainWindowTest, CopyTakesTheLogSelectionWhateverHasTheFocus) {
    ui::MainWindow& window = CreateWindow();
    QTextCursor cursor = window.logText->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor); // "501\t1"
    window.logText->setTextCursor(cursor);
    QApplication::clipboard()->setText("before");

    Press(window.portList, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "501\t1");
    EXPECT_EQ(window.portList->currentText(), "COM1");

    // With an empty selection, Copy must leave the clipboard alone; the "before" set just above
    // would otherwise be overwritten.
    cursor.clearSelection();
    window.logText->setTextCursor(cursor);
    QApplication::clipboard()->setText("before");
    Press(window.portList, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing selected, nothing copied";
}

// Ctrl+A from the Play button selects the editor's whole text. Sizes are compared because
// selectedText writes line breaks as a different character, one for one. The focus stays on the
// button.
TEST_F(MainWindowTest, SelectAllLeavesTheFocusWhereItWas) {
    ui::MainWindow& window = CreateWindow();
    Press(window.playButton, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(window.logText->textCursor().selectedText().size(), LogText(window).size());
    EXPECT_EQ(QApplication::focusWidget(), window.playButton);
}

// Ctrl+E clears the text and the line count. Status and port selection are unaffected.
TEST_F(MainWindowTest, DeleteAllEmptiesTheLogAndNothingElse) {
    ui::MainWindow& window = CreateWindow();
    Press(window.logText, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(LogText(window), "");
    EXPECT_EQ(window.Lines().Count(), 0);
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
    EXPECT_EQ(window.portList->currentIndex(), 0);
}

// A disabled item still owns its key. F5 fires nothing. Ctrl+A with Select All disabled does not
// fall through to the editor's own select-all. F4 with Close disabled does not open the combo
// popup. Re-enabling Open makes F5 work again.
TEST_F(MainWindowTest, DisabledItemSwallowsItsShortcut) {
    ui::MainWindow& window = CreateWindow();
    QSignalSpy opened(window.openPortAction, &QAction::triggered);
    window.openPortAction->setEnabled(false);
    window.selectAllAction->setEnabled(false);
    window.closePortAction->setEnabled(false);

    Press(window.logText, Qt::Key_F5);
    EXPECT_EQ(opened.count(), 0);
    // Keys the focused control would use itself do not reach it either.
    Press(window.logText, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(window.logText->textCursor().hasSelection());
    Press(window.portList, Qt::Key_F4);
    EXPECT_FALSE(window.portList->view()->isVisible());

    window.openPortAction->setEnabled(true);
    Press(window.logText, Qt::Key_F5);
    EXPECT_EQ(opened.count(), 1);
}

// A play step delivered while idle is accepted by Post but has no effect: status and text stay as
// they were, and no follow-up timer is armed.
TEST_F(MainWindowTest, AStepDueWhileNothingPlaysChangesNothing) {
    ui::MainWindow& window = CreateWindow();
    const QString log = window.logText->toPlainText();
    EXPECT_TRUE(window.Events()->Post(ui::WindowEvent{ui::WindowEvent::Kind::PlayStepDue}));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusLabel->text(), "Not opened");
    EXPECT_EQ(window.logText->toPlainText(), log);
    EXPECT_TRUE(Timers.pendingDelays().empty()) << "no further step is set off";
}

// KeyChanged takes milliseconds and the key state and writes "ms\t1" or "ms\t0" plus a newline.
// Because the typed text lacks a final break, one is inserted first, so "typed..." stays a line of
// its own: 3 lines.
TEST_F(MainWindowTest, LogLinesAreAppendedAsLastLines) {
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText("typed\twithout line break");
    window.Events()->KeyChanged({0, true});
    window.Events()->KeyChanged({51, false});
    QCoreApplication::processEvents();
    EXPECT_EQ(LogText(window), "typed\twithout line break\n0\t1\n51\t0\n");
    EXPECT_EQ(window.Lines().Count(), 3);

    // A line wider than the box wraps on screen but stays one line of the log.
    const std::string wide = "100\t1\t" + std::string(400, 'x');
    // This 406-character line wraps visually, yet Lines() counts logical lines and returns the
    // line unchanged.
    window.logText->setPlainText(QString::fromStdString(wide));
    EXPECT_EQ(window.Lines().Count(), 1);
    EXPECT_EQ(window.Lines().Line(0), wide);
}

// Ctrl+W hides the window, and hiding writes Tappolog.ini into the test directory. It holds the
// frame, port=0 (the list's first entry, COM1) and realmon=1 (the monitor is checked).
TEST_F(MainWindowTest, ExitClosesTheWindowAndSavesTheSettings) {
    ui::MainWindow& window = CreateWindow();
    Press(window.logText, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Dir.Read("Tappolog.ini"), "[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"
                                        "[setup]\nport=0\nrealmon=1\n");
}

// The fixture's error sink collects boxes into ErrorBoxes. Exactly one must arrive: the save stops
// at its first failure. The message must name the settings path, and the window still hides.
TEST_F(MainWindowTest, ErrorInAHandlerIsShownAndTheProgramCarriesOn) {
    // A directory in the settings file's place refuses every write.
    ASSERT_TRUE(std::filesystem::create_directory(Dir.Path("Tappolog.ini")));
    ui::MainWindow& window = CreateWindow();
    Press(window.logText, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(ErrorBoxes.size(), 1u) << "the save stops at the first refused write";
    EXPECT_NE(ErrorBoxes[0].find(Dir.Path("Tappolog.ini")), std::string::npos) << ErrorBoxes[0];
    EXPECT_FALSE(window.isVisible()) << "shutdown goes on";
}

} // namespace

namespace {

using ToneControlTest = MainWindowFixture;

// StopTone with nothing held does nothing. While a continuous tone is held, both the timed start
// and the second continuous start are ignored, so a single tone results. Its length, less 23
// samples of attack and release, must be a whole number of 10-sample cycles.
TEST_F(ToneControlTest, HeldContinuousToneBlocksEveryOtherStart) {
    ui::MainWindow& window = CreateWindow();
    window.StopTone(); // none held: nothing happens
    window.StartTone(tone::kContinuous);
    window.StartTone(100);
    window.StartTone(tone::kContinuous);
    window.StopTone();
    const std::vector<std::size_t> lengths = ToneLengths();
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_EQ((lengths[0] - 23) % 10, 0u) << "attack, whole cycles, release: " << lengths[0];
}

// A continuous tone started and stopped at once plays 23 samples, only its attack and release.
// Each 60 ms timed tone plays 483 samples. Overlapping tones each keep their full length, and
// since voice order is not asserted the lengths are compared as a multiset.
TEST_F(ToneControlTest, StartRightAfterStopPlaysASecondToneBesideTheFirst) {
    ui::MainWindow& window = CreateWindow();
    window.StartTone(tone::kContinuous);
    window.StopTone();
    window.StartTone(tone::kContinuous);
    window.StopTone();
    window.StartTone(60); // timed tones are never held
    window.StartTone(60);
    // Each tone plays whole, side by side with the others.
    const std::vector<std::size_t> lengths = ToneLengths();
    EXPECT_EQ(std::multiset<std::size_t>(lengths.begin(), lengths.end()),
              (std::multiset<std::size_t>{23, 23, 483, 483}));
}

} // namespace
