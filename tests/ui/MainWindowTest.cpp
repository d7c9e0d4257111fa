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

QString LogText(const ui::MainWindow& form) {
    return form.logText->toPlainText();
}

TEST_F(MainWindowTest, FirstStartShowsTheLayout) {
    ui::MainWindow& form = CreateWindow();
    EXPECT_EQ(form.windowTitle(), "Tappolog");
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()),
              QRect(192, 107, 276, 332));
    EXPECT_EQ(form.portList->currentText(), "COM1");
    EXPECT_EQ(form.portList->toolTip(), "fake:COM1") << "the tooltip names the device";
    EXPECT_TRUE(form.monitorCheck->isChecked());
    EXPECT_EQ(form.statusLabel->text(), "Not opened");
    EXPECT_EQ(LogText(form), QString::fromLatin1(keylog::SampleKeyingLog));
    EXPECT_EQ(form.Lines().Count(), 14);
    EXPECT_EQ(QApplication::focusWidget(), form.logText);

    struct Control {
        QWidget* widget;
        QRect geometry;
        QString caption;
    };
    for (const Control& c : {Control{form.portList, {8, 8, 73, 20}, ""},
                             Control{form.monitorCheck, {96, 9, 129, 17}, "&Realtime Monitor"},
                             Control{form.openPortButton, {8, 32, 75, 25}, "&Open(F5)"},
                             Control{form.playButton, {96, 32, 75, 25}, "&Play(F6)"}}) {
        EXPECT_EQ(c.widget->parentWidget(), form.controlPanel)
            << c.widget->objectName().toStdString();
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.caption);
        }
    }
    EXPECT_EQ(form.statusLabel->pos(), QPoint(182, 39));
    EXPECT_EQ(form.controlPanel->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(form.controlPanel->height(), 65);
    EXPECT_EQ(form.controlPanel->width(), form.centralWidget()->width())
        << "the panel spans the top";
    EXPECT_EQ(form.logText->geometry().top(), 65);
    EXPECT_EQ(form.logText->geometry().bottom(), form.centralWidget()->height() - 1);
    QStringList ports;
    for (int i = 0; i < form.portList->count(); ++i)
        ports << form.portList->itemText(i);
    EXPECT_EQ(ports, QStringList(
                         {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
}

TEST_F(MainWindowTest, TabMovesThroughTheControlsInOrder) {
    ui::MainWindow& form = CreateWindow();
    const std::vector<QWidget*> expected = {form.portList, form.monitorCheck, form.openPortButton,
                                            form.playButton, form.logText};
    form.logText->setFocus();
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, MenusHaveTheirCaptionsAndShortcuts) {
    ui::MainWindow& form = CreateWindow();
    EXPECT_EQ(form.fileMenu->title(), "&File");
    EXPECT_EQ(form.editMenu->title(), "&Edit");
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    const std::vector<Item> fileItems = {{form.openPortAction, "&Open Port/Record", Qt::Key_F5},
                                         {form.playAction, "&Play", Qt::Key_F2},
                                         {form.closeSeparator, "", {}},
                                         {form.closePortAction, "&Close Port/Stop", Qt::Key_F4},
                                         {form.exitSeparator, "", {}},
                                         {form.exitAction, "E&xit", Qt::CTRL | Qt::Key_W}};
    const std::vector<Item> editItems = {
        {form.copyAction, "&Copy", Qt::CTRL | Qt::Key_C},
        {form.selectAllAction, "Select &All", Qt::CTRL | Qt::Key_A},
        {form.deleteAllAction, "&Delete All", Qt::CTRL | Qt::Key_E}};
    for (auto [menu, items] :
         {std::pair{form.fileMenu, fileItems}, std::pair{form.editMenu, editItems}}) {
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
    ui::MainWindow& form = CreateWindow();
    struct Shortcut {
        QAction* item;
        int key;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<Shortcut> shortcuts = {
        {form.openPortAction, Qt::Key_F5, Qt::NoModifier},
        {form.playAction, Qt::Key_F2, Qt::NoModifier},
        {form.closePortAction, Qt::Key_F4, Qt::NoModifier},
        {form.copyAction, Qt::Key_C, Qt::ControlModifier},
        {form.selectAllAction, Qt::Key_A, Qt::ControlModifier},
        {form.deleteAllAction, Qt::Key_E, Qt::ControlModifier}};
    for (QWidget* focus : std::vector<QWidget*>{form.logText, form.portList, form.monitorCheck,
                                                form.openPortButton, form.playButton}) {
        for (const Shortcut& s : shortcuts) {
            QSignalSpy triggered(s.item, &QAction::triggered);
            Press(focus, s.key, s.modifiers);
            EXPECT_EQ(triggered.count(), 1)
                << s.item->text().toStdString() << " from " << focus->objectName().toStdString();
            // Play disables the monitor switch, which then gives up the focus.
            if (s.item != form.playAction) {
                EXPECT_EQ(QApplication::focusWidget(), focus)
                    << s.item->text().toStdString() << " from "
                    << focus->objectName().toStdString();
            }
            form.closePortAction->trigger(); // back to idle for the next key
        }
    }
    EXPECT_FALSE(form.portList->view()->isVisible()) << "F4 must not open the port list";
}

TEST_F(MainWindowTest, F6IsBoundToNothing) {
    ui::MainWindow& form = CreateWindow();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QAction* item : form.findChildren<QAction*>())
        spies.push_back(std::make_unique<QSignalSpy>(item, &QAction::triggered));
    QSignalSpy played(form.playButton, &QPushButton::clicked);
    for (QWidget* focus : std::vector<QWidget*>{form.logText, form.portList, form.playButton})
        Press(focus, Qt::Key_F6);
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(played.count(), 0);
    EXPECT_EQ(LogText(form), QString::fromLatin1(keylog::SampleKeyingLog));
}

TEST_F(MainWindowTest, CopyTakesTheLogSelectionWhateverHasTheFocus) {
    ui::MainWindow& form = CreateWindow();
    QTextCursor cursor = form.logText->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor); // "501\t1"
    form.logText->setTextCursor(cursor);
    QApplication::clipboard()->setText("before");

    Press(form.portList, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "501\t1");
    EXPECT_EQ(form.portList->currentText(), "COM1");

    cursor.clearSelection();
    form.logText->setTextCursor(cursor);
    QApplication::clipboard()->setText("before");
    Press(form.portList, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "before") << "nothing selected, nothing copied";
}

TEST_F(MainWindowTest, SelectAllLeavesTheFocusWhereItWas) {
    ui::MainWindow& form = CreateWindow();
    Press(form.playButton, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(form.logText->textCursor().selectedText().size(), LogText(form).size());
    EXPECT_EQ(QApplication::focusWidget(), form.playButton);
}

TEST_F(MainWindowTest, DeleteAllEmptiesTheLogAndNothingElse) {
    ui::MainWindow& form = CreateWindow();
    Press(form.logText, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(LogText(form), "");
    EXPECT_EQ(form.Lines().Count(), 0);
    EXPECT_EQ(form.statusLabel->text(), "Not opened");
    EXPECT_EQ(form.portList->currentIndex(), 0);
}

TEST_F(MainWindowTest, DisabledItemSwallowsItsShortcut) {
    ui::MainWindow& form = CreateWindow();
    QSignalSpy opened(form.openPortAction, &QAction::triggered);
    form.openPortAction->setEnabled(false);
    form.selectAllAction->setEnabled(false);
    form.closePortAction->setEnabled(false);

    Press(form.logText, Qt::Key_F5);
    EXPECT_EQ(opened.count(), 0);
    // Keys the focused control would use itself do not reach it either.
    Press(form.logText, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(form.logText->textCursor().hasSelection());
    Press(form.portList, Qt::Key_F4);
    EXPECT_FALSE(form.portList->view()->isVisible());

    form.openPortAction->setEnabled(true);
    Press(form.logText, Qt::Key_F5);
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(MainWindowTest, AStepDueWhileNothingPlaysChangesNothing) {
    ui::MainWindow& form = CreateWindow();
    const QString log = form.logText->toPlainText();
    EXPECT_TRUE(form.Events()->Post(ui::WindowEvent{ui::WindowEvent::Kind::PlayStepDue}));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.statusLabel->text(), "Not opened");
    EXPECT_EQ(form.logText->toPlainText(), log);
    EXPECT_TRUE(Timers.pendingDelays().empty()) << "no further step is set off";
}

TEST_F(MainWindowTest, LogLinesAreAppendedAsLastLines) {
    ui::MainWindow& form = CreateWindow();
    form.logText->setPlainText("typed\twithout line break");
    form.Events()->KeyChanged(true, 0);
    form.Events()->KeyChanged(false, 51);
    QCoreApplication::processEvents();
    EXPECT_EQ(LogText(form), "typed\twithout line break\n0\t1\n51\t0\n");
    EXPECT_EQ(form.Lines().Count(), 3);

    // A line wider than the box wraps on screen but stays one line of the log.
    const std::string wide = "100\t1\t" + std::string(400, 'x');
    form.logText->setPlainText(QString::fromStdString(wide));
    EXPECT_EQ(form.Lines().Count(), 1);
    EXPECT_EQ(form.Lines().Line(0), wide);
}

TEST_F(MainWindowTest, ExitClosesTheWindowAndSavesTheSettings) {
    ui::MainWindow& form = CreateWindow();
    Press(form.logText, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Dir.Read("Tappolog.ini"), "[main]\ntop=107\nleft=192\nwidth=276\nheight=332\n"
                                        "[setup]\nport=0\nrealmon=1\n");
}

TEST_F(MainWindowTest, ErrorInAHandlerIsShownAndTheProgramCarriesOn) {
    // A directory in the settings file's place refuses every write.
    ASSERT_TRUE(std::filesystem::create_directory(Dir.Path("Tappolog.ini")));
    ui::MainWindow& form = CreateWindow();
    Press(form.logText, Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(ErrorBoxes.size(), 1u) << "the save stops at the first refused write";
    EXPECT_NE(ErrorBoxes[0].find(Dir.Path("Tappolog.ini")), std::string::npos) << ErrorBoxes[0];
    EXPECT_FALSE(form.isVisible()) << "shutdown goes on";
}

} // namespace

namespace {

using ToneControlTest = MainWindowFixture;

TEST_F(ToneControlTest, HeldContinuousToneBlocksEveryOtherStart) {
    ui::MainWindow& form = CreateWindow();
    form.StopTone(); // none held: nothing happens
    form.StartTone(tone::kContinuous);
    form.StartTone(100);
    form.StartTone(tone::kContinuous);
    form.StopTone();
    const std::vector<std::size_t> lengths = ToneLengths();
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_EQ((lengths[0] - 23) % 10, 0u) << "attack, whole cycles, release: " << lengths[0];
}

TEST_F(ToneControlTest, StartRightAfterStopPlaysASecondToneBesideTheFirst) {
    ui::MainWindow& form = CreateWindow();
    form.StartTone(tone::kContinuous);
    form.StopTone();
    form.StartTone(tone::kContinuous);
    form.StopTone();
    form.StartTone(60); // timed tones are never held
    form.StartTone(60);
    // Each tone plays whole, side by side with the others.
    const std::vector<std::size_t> lengths = ToneLengths();
    EXPECT_EQ(std::multiset<std::size_t>(lengths.begin(), lengths.end()),
              (std::multiset<std::size_t>{23, 23, 483, 483}));
}

} // namespace
