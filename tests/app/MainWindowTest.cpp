/*
 * Drives TMainForm through MainFormFixture as a user would: the first-start layout, the tab order,
 * the menu captions and shortcuts, and which keys reach which menu item whatever control holds the
 * focus. Further tests cover the Copy, Select All and Delete All commands, the routing of posted
 * messages, and how key changes are appended to the log. Exit writes the settings file
 * Tappolog.ini, and a failed write shows an error box without stopping shutdown. A second group
 * drives the form's StartTone and StopTone and checks the lengths that ToneLengths reports.
 */
#include "KeyingLog.h"
#include "MainFormFixture.h"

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

using MainWindowTest = MainFormFixture;

// The whole log as plain text, as the edit box holds it.
QString LogText(const TMainForm& form) {
    return form.edText->toPlainText();
}

TEST_F(MainWindowTest, FirstStartShowsTheLayout) {
    TMainForm& form = CreateForm();
    EXPECT_EQ(form.windowTitle(), "Tappolog");
    // These are the geometry values that Exit later writes as top, left, width and height in
    // Tappolog.ini.
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()),
              QRect(192, 107, 276, 332));
    EXPECT_EQ(form.cbPort->currentText(), "COM1");
    EXPECT_EQ(form.cbPort->toolTip(), "fake:COM1") << "the tooltip names the device";
    EXPECT_TRUE(form.cbRealtimeMonitor->isChecked());
    EXPECT_EQ(form.lbStatus->text(), "Not opened");
    EXPECT_EQ(LogText(form), QString::fromLatin1(SampleKeyingLog));
    // The sample log shown at start has 14 lines.
    EXPECT_EQ(form.Lines().Count(), 14);
    EXPECT_EQ(QApplication::focusWidget(), form.edText);

    // One expected control: its parent, its geometry and its caption. The caption is checked only
    // for buttons, so the combo box's empty caption goes unchecked.
    struct Control {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    for (const Control& c : {Control{form.cbPort, {8, 8, 73, 20}, ""},
                             Control{form.cbRealtimeMonitor, {96, 9, 129, 17}, "&Realtime Monitor"},
                             Control{form.btnOpenPort, {8, 32, 75, 25}, "&Open(F5)"},
                             Control{form.btnPlay, {96, 32, 75, 25}, "&Play(F6)"}}) {
        EXPECT_EQ(c.widget->parentWidget(), form.Panel1) << c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
    }
    EXPECT_EQ(form.lbStatus->pos(), QPoint(182, 39));
    EXPECT_EQ(form.Panel1->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form.Panel1->height(), 65);
    // The panel spans the top 65 pixels, and the edit box fills everything below it down to the
    // last row.
    EXPECT_EQ(form.Panel1->width(), form.centralWidget()->width()) << "the panel spans the top";
    EXPECT_EQ(form.edText->geometry().top(), 65);
    EXPECT_EQ(form.edText->geometry().bottom(), form.centralWidget()->height() - 1);
    QStringList ports;
    for (int i = 0; i < form.cbPort->count(); ++i)
        ports << form.cbPort->itemText(i);
    EXPECT_EQ(ports, QStringList(
                         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInOrder) {
    TMainForm& form = CreateForm();
    // The focus starts in the edit box and Tab wraps to the port list, so the cycle ends back at
    // the edit box.
    const std::vector<QWidget*> expected = {form.cbPort, form.cbRealtimeMonitor, form.btnOpenPort,
                                            form.btnPlay, form.edText};
    form.edText->setFocus();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndShortcuts) {
    TMainForm& form = CreateForm();
    EXPECT_EQ(form.File1->title(), "&File");
    EXPECT_EQ(form.Edit1->title(), "&Edit");
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    // Play is bound to F2 in the menu, even though the button's caption names F6. N2 and N1 carry
    // no caption and no shortcut.
    const std::vector<Item> fileItems = {{form.miOpenPort, "&Open Port/Record", Qt::Key_F5},
                                         {form.miPlay, "&Play", Qt::Key_F2},
                                         {form.N2, "", {}},
                                         {form.miClosePort, "&Close Port/Stop", Qt::Key_F4},
                                         {form.N1, "", {}},
                                         {form.miExit, "E&xit", Qt::CTRL | Qt::Key_W}};
    const std::vector<Item> editItems = {{form.miCopy, "&Copy", Qt::CTRL | Qt::Key_C},
                                         {form.miSelectAll, "Select &All", Qt::CTRL | Qt::Key_A},
                                         {form.miDeleteAll, "&Delete All", Qt::CTRL | Qt::Key_E}};
    // Each menu must hold exactly these actions, in this order, all enabled.
    for (auto [menu, items] :
         {std::pair{form.File1, fileItems}, std::pair{form.Edit1, editItems}}) {
        ASSERT_EQ(menu->actions().size(), static_cast<qsizetype>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(menu->actions()[static_cast<qsizetype>(i)], items[i].action);
            EXPECT_EQ(items[i].action->text(), items[i].caption);
            EXPECT_EQ(items[i].action->shortcut(), items[i].shortcut);
            EXPECT_TRUE(items[i].action->isEnabled());
        }
    }
}

// Every shortcut but Exit reaches its item from every control that can hold
// the focus, before the control's own use of the key.
TEST_F(MainWindowTest, ShortcutsWorkWhicheverControlHasTheFocus) {
    TMainForm& form = CreateForm();
    struct Shortcut {
        QAction* item;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    // Exit is left out because Ctrl+W closes the form, as the exit test shows.
    const std::vector<Shortcut> shortcuts = {{form.miOpenPort, Qt::Key_F5, Qt::NoModifier},
                                             {form.miPlay, Qt::Key_F2, Qt::NoModifier},
                                             {form.miClosePort, Qt::Key_F4, Qt::NoModifier},
                                             {form.miCopy, Qt::Key_C, Qt::ControlModifier},
                                             {form.miSelectAll, Qt::Key_A, Qt::ControlModifier},
                                             {form.miDeleteAll, Qt::Key_E, Qt::ControlModifier}};
    for (QWidget* focus : std::vector<QWidget*>{form.edText, form.cbPort, form.cbRealtimeMonitor,
                                                form.btnOpenPort, form.btnPlay}) {
        for (const Shortcut& s : shortcuts) {
            // A fresh spy for each press counts only that key's triggers.
            QSignalSpy triggered(s.item, &QAction::triggered);
            Press(focus, s.key, s.modifiers);
            EXPECT_EQ(triggered.count(), 1)
                << s.item->text().toStdString() << " from " << focus->objectName().toStdString();
            // Play disables the monitor switch, which then gives up the focus.
            if (s.item != form.miPlay) {
                EXPECT_EQ(QApplication::focusWidget(), focus)
                    << s.item->text().toStdString() << " from "
                    << focus->objectName().toStdString();
            }
            form.miClosePort->trigger(); // back to idle for the next key
        }
    }
    // F4 reached Close Port even from the port list, so the list's popup stayed shut.
    EXPECT_FALSE(form.cbPort->view()->isVisible()) << "F4 must not open the port list";
}

TEST_F(MainWindowTest, F6IsBoundToNothing) {
    TMainForm& form = CreateForm();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Every action among the form's children is watched, so any binding of F6 would show up as a
    // trigger.
    for (QAction* item : form.findChildren<QAction*>())
        spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
    QSignalSpy played(form.btnPlay, &QPushButton::clicked);
    // The keys are pressed from the edit box, the port list and the Play button itself.
    for (QWidget* focus : std::vector<QWidget*>{form.edText, form.cbPort, form.btnPlay})
        Press(focus, Qt::Key_F6);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(played.count(), 0);
    // F6 also leaves the log text untouched.
    EXPECT_EQ(LogText(form), QString::fromLatin1(SampleKeyingLog));
}

TEST_F(MainWindowTest, CopyTakesTheLogSelectionWhateverHasTheFocus) {
    TMainForm& form = CreateForm();
    QTextCursor cursor = form.edText->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor); // "501\t1"
    form.edText->setTextCursor(cursor);
    QApplication::clipboard()->setText("before");

    // Ctrl+C is pressed with the focus on the port list, yet it copies the log's selection and
    // leaves the list's choice as it was.
    Press(form.cbPort, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "501\t1");
    EXPECT_EQ(form.cbPort->currentText(), "COM1");

    cursor.clearSelection();
    form.edText->setTextCursor(cursor);
    // The clipboard is reset to a known text, so an empty copy would show as a change.
    QApplication::clipboard()->setText("before");
    Press(form.cbPort, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing selected, nothing copied";
}

TEST_F(MainWindowTest, SelectAllLeavesTheFocusWhereItWas) {
    TMainForm& form = CreateForm();
    Press(form.btnPlay, Qt::Key_A, Qt::ControlModifier);
    // The selection must be as long as the whole log, and the focus must stay on the button.
    EXPECT_EQ(form.edText->textCursor().selectedText().size(), LogText(form).size());
    EXPECT_EQ(QApplication::focusWidget(), form.btnPlay);
}

TEST_F(MainWindowTest, DeleteAllEmptiesTheLogAndNothingElse) {
    TMainForm& form = CreateForm();
    // Delete All clears the log, while the status text and the chosen port keep their start
    // values.
    Press(form.edText, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(LogText(form), "");
    EXPECT_EQ(form.Lines().Count(), 0);
    EXPECT_EQ(form.lbStatus->text(), "Not opened");
    EXPECT_EQ(form.cbPort->currentIndex(), 0);
}

TEST_F(MainWindowTest, DisabledItemSwallowsItsShortcut) {
    TMainForm& form = CreateForm();
    QSignalSpy opened(form.miOpenPort, &QAction::triggered);
    // With these three items disabled, their keys are consumed by the disabled items and nothing
    // happens.
    form.miOpenPort->setEnabled(false);
    form.miSelectAll->setEnabled(false);
    form.miClosePort->setEnabled(false);

    Press(form.edText, Qt::Key_F5);
    EXPECT_EQ(opened.count(), 0);
    // Keys the focused control would use itself do not reach it either.
    Press(form.edText, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(form.edText->textCursor().hasSelection());
    // F4 with Close Port disabled still does not open the port list.
    Press(form.cbPort, Qt::Key_F4);
    EXPECT_FALSE(form.cbPort->view()->isVisible());

    // Re-enabling Open Port brings F5 back.
    form.miOpenPort->setEnabled(true);
    Press(form.edText, Qt::Key_F5);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(MainWindowTest, PostedMessagesReachTheirHandlersAndTheRestAreHandedOn) {
    TMainForm& form = CreateForm();
    std::vector<std::uint32_t> handedOn;
    QObject::connect(&form, &platform::TForm::MessageHandedOn,
                     [&](const platform::TMessage& message) { handedOn.push_back(message.Msg); });
    // Every message is posted with wParam 1 and lParam 42. Only 0x0401 and 0x0500 are missing from
    // the handed-on list, so the form handles those two itself and passes the rest on.
    for (std::uint32_t msg : {0x0400u, 0x0401u, 0x0402u, 0x04FFu, 0x0500u, 0x0501u, 0x8000u})
        EXPECT_TRUE(platform::PostMessage(form.Handle(), msg, 1, 42));
    // Posted messages are delivered only when events are processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(handedOn, (std::vector<std::uint32_t>{0x0400u, 0x0402u, 0x04FFu, 0x0501u, 0x8000u}));
    // The handled key change appears as "lParam tab wParam", which here is "42\t1".
    EXPECT_EQ(form.Lines().Strings(form.Lines().Count() - 1), "42\t1")
        << "the key change is logged";
}

TEST_F(MainWindowTest, LogLinesAreAppendedAsLastLines) {
    TMainForm& form = CreateForm();
    form.edText->setPlainText("typed\twithout line break");
    // As a worked case, wParam 1 with lParam 0 becomes "0\t1", and wParam 0 with lParam 51 becomes
    // "51\t0".
    platform::PostMessage(form.Handle(), WM_KEYCHANGE, 1, 0);
    platform::PostMessage(form.Handle(), WM_KEYCHANGE, 0, 51);
    QCoreApplication::processEvents();
    // Each logged line starts on a new line even when the typed text lacks a final line break, and
    // each one ends with its own break.
    EXPECT_EQ(LogText(form), "typed\twithout line break\n0\t1\n51\t0\n");
    EXPECT_EQ(form.Lines().Count(), 3);

    // A line wider than the box wraps on screen but stays one line of the log.
    const std::string wide = "100\t1\t" + std::string(400, 'x');
    form.edText->setPlainText(QString::fromStdString(wide));
    EXPECT_EQ(form.Lines().Count(), 1);
    EXPECT_EQ(form.Lines().Strings(0), wide);
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndSavesTheSettings) {
    TMainForm& form = CreateForm();
    // Ctrl+W triggers Exit. The settings file then holds the start geometry, port index 0 and
    // realmon 1 from the checked monitor box.
    Press(form.edText, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Dir.Read("Tappolog.ini"), "[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"
                                        "[setup]\nport=0\nrealmon=1\n");
}

TEST_F(MainWindowTest, ErrorInAHandlerIsShownAndTheProgramCarriesOn) {
    // A directory in the settings file's place refuses every write.
    ASSERT_TRUE(std::filesystem::create_directory(Dir.Path("Tappolog.ini")));
    TMainForm& form = CreateForm();
    Press(form.edText, Qt::Key_W, Qt::ControlModifier);
    // The error text must name the settings path, and the window must still close afterwards.
    ASSERT_EQ(ErrorBoxes.size(), 1u) << "the save stops at the first refused write";
    EXPECT_NE(ErrorBoxes[0].find(Dir.Path("Tappolog.ini")), std::string::npos) << ErrorBoxes[0];
    EXPECT_FALSE(form.isVisible()) << "shutdown goes on";
}

} // namespace

namespace {

using ToneControlTest = MainFormFixture;

TEST_F(ToneControlTest, HeldContinuousToneBlocksEveryOtherStart) {
    TMainForm& form = CreateForm();
    // Tones: every start below after the first one is ignored while the continuous tone is held,
    // so a single tone results.
    form.StopTone(); // none held: nothing happens
    form.StartTone(tone::kContinuous);
    form.StartTone(100);
    form.StartTone(tone::kContinuous);
    form.StopTone();
    const std::vector<std::size_t> lengths = ToneLengths();
    ASSERT_EQ(lengths.size(), 1u);
    // A tone stopped at once comes out as 23 samples, and a 60 ms tone as 483 (23 + 460), so a
    // held tone's length exceeds 23 by a multiple of 10.
    EXPECT_EQ((lengths[0] - 23) % 10, 0u) << "attack, whole cycles, release: " << lengths[0];
}

TEST_F(ToneControlTest, StartRightAfterStopPlaysASecondToneBesideTheFirst) {
    TMainForm& form = CreateForm();
    form.StartTone(tone::kContinuous);
    form.StopTone();
    form.StartTone(tone::kContinuous);
    form.StopTone();
    form.StartTone(60); // timed tones are never held
    form.StartTone(60);
    // Each tone plays whole, side by side with the others.
    const std::vector<std::size_t> lengths = ToneLengths();
    // A multiset compares the tone lengths without regard to their order: the two continuous tones
    // stopped at once give 23 each, and the two 60 ms tones give 483 each.
    EXPECT_EQ(std::multiset<std::size_t>(lengths.begin(), lengths.end()),
              (std::multiset<std::size_t>{23, 23, 483, 483}));
}

} // namespace
