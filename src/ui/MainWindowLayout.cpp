// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The window's layout: controls, positions in pixels, captions and the menu.
#include "ui/MainWindow.h"

#include "log/KeyingLog.h"
#include "practiceview/TargetView.h"
#include "ui/AffordableWrap.h"
#include "ui/MenuShortcuts.h"
#include "ui/SoundRateMenu.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The panel is fixed at this height so the two rows of controls fit inside it: the buttons at y 32
// with height 25 end at 57, which leaves 8 pixels below them, the same as the margin above the
// port list at y 8.
constexpr int kPanelHeight = 65;

// An empty QKeySequence, as Export Sound, Import Sound and Again pass, leaves the item with no
// shortcut.
QAction* AddItem(QMenu* menu, const char* caption, const QKeySequence& shortcut) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setShortcut(shortcut);
    return item;
}

// Each control is placed at fixed pixel bounds inside the parent, not by a layout, so the
// positions in BuildLayout must leave room for one another by hand.
QPushButton* AddButton(QWidget* parent, const char* name, const char* caption,
                       const QRect& bounds) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(bounds);
    // The button is not made auto-default.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void MainWindow::BuildLayout() {
    setWindowTitle(QStringLiteral("Tappolog"));
    // The desktop's own font, 12 pixels high: the fixed positions of the
    // controls leave room for captions of that size.
    QFont font = QApplication::font();
    font.setPixelSize(12);
    setFont(font);
    SetBounds(192, 107, 276, 332);

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    // With no margins or spacing, the panel, the target view and the log sit edge to edge in the
    // column.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);

    controlPanel = new QFrame(client);
    controlPanel->setObjectName(QStringLiteral("controlPanel"));
    controlPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // With the panel's height fixed and the log given stretch 1 below, a taller window adds its
    // height to the log only.
    controlPanel->setFixedHeight(kPanelHeight);
    column->addWidget(controlPanel);

    targetView = new practiceview::TargetView(client);
    // The target view starts hidden, so at first the column holds only the panel and the log.
    targetView->hide();
    column->addWidget(targetView);

    logText = new QPlainTextEdit(client);
    logText->setObjectName(QStringLiteral("logText"));
    logText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    KeepWordWrapAffordable(*logText);
    logText->setTabChangesFocus(true);
    // Tab stops every eight characters keep the time and state columns close.
    logText->setTabStopDistance(8 * logText->fontMetrics().averageCharWidth());
    // The box starts with a sample log, converted as Latin-1.
    logText->setPlainText(QString::fromLatin1(keylog::SampleKeyingLog));
    column->addWidget(logText, 1);

    portList = new QComboBox(controlPanel);
    portList->setObjectName(QStringLiteral("portList"));
    portList->setGeometry(8, 8, 73, 20);
    // This adds nine entries, COM1 to COM9, so index 0 is COM1 and index 8 is COM9.
    for (int number = 1; number <= 9; ++number)
        portList->addItem(QStringLiteral("COM%1").arg(number));
    // Index -1 leaves no port selected, and the combo box shows empty until one is chosen.
    portList->setCurrentIndex(-1);

    monitorCheck = new QCheckBox(QStringLiteral("&Realtime Monitor"), controlPanel);
    monitorCheck->setObjectName(QStringLiteral("monitorCheck"));
    monitorCheck->setGeometry(96, 9, 129, 17);
    monitorCheck->setChecked(true);

    openPortButton = AddButton(controlPanel, "openPortButton", "&Open(F5)", QRect(8, 32, 75, 25));
    playButton = AddButton(controlPanel, "playButton", "&Play(F6)", QRect(96, 32, 75, 25));

    // The caption it has until the status is first shown.
    statusLabel = new QLabel(QStringLiteral("lbStatus"), controlPanel);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    // The label is only moved, not given a size, and adjustSize fits it to its caption. At x 182
    // it sits 11 pixels right of the Play button, which ends at 96 + 75 = 171.
    statusLabel->move(182, 39);
    statusLabel->adjustSize();

    // Tab moves from the log to the port list, the monitor box, Open and then Play, in that order.
    setTabOrder(logText, portList);
    setTabOrder(portList, monitorCheck);
    setTabOrder(monitorCheck, openPortButton);
    setTabOrder(openPortButton, playButton);
    logText->setFocus();
}

void MainWindow::BuildMenu() {
    mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("mainMenu"));

    fileMenu = mainMenu->addMenu(QStringLiteral("&File"));
    openPortAction = AddItem(fileMenu, "&Open Port/Record", Qt::Key_F5);
    playAction = AddItem(fileMenu, "&Play", Qt::Key_F2);
    closeSeparator = fileMenu->addSeparator();
    closePortAction = AddItem(fileMenu, "&Close Port/Stop", Qt::Key_F4);
    exitSeparator = fileMenu->addSeparator();
    exitAction = AddItem(fileMenu, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_W));

    editMenu = mainMenu->addMenu(QStringLiteral("&Edit"));
    copyAction = AddItem(editMenu, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    selectAllAction = AddItem(editMenu, "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A));
    deleteAllAction = AddItem(editMenu, "&Delete All", QKeySequence(Qt::CTRL | Qt::Key_E));

    logMenu = mainMenu->addMenu(QStringLiteral("&Log"));
    openLogAction = AddItem(logMenu, "&Open…", QKeySequence(Qt::CTRL | Qt::Key_O));
    saveLogAsAction = AddItem(logMenu, "&Save As…", QKeySequence(Qt::CTRL | Qt::Key_S));
    exportSoundAction = AddItem(logMenu, "&Export Sound…", QKeySequence());
    importSoundAction = AddItem(logMenu, "&Import Sound…", QKeySequence());
    // The rate submenu is built into the Log menu right after Import Sound and before the analysis
    // separator. The Log menu owns it.
    soundRateMenu_ = new SoundRateMenu(*logMenu);
    analysisSeparator = logMenu->addSeparator();
    analysisAction = AddItem(logMenu, "&Analysis", Qt::Key_F7);
    historyAction = AddItem(logMenu, "&History…", Qt::Key_F9);

    practiceMenu = mainMenu->addMenu(QStringLiteral("&Practice"));
    newDrillAction = AddItem(practiceMenu, "&New Drill…", QKeySequence(Qt::CTRL | Qt::Key_N));
    againAction = AddItem(practiceMenu, "&Again", QKeySequence());
    scoreAction = AddItem(practiceMenu, "&Score", Qt::Key_F8);

    shortcuts_ = new MenuShortcuts(this);
    // Every item given a key sequence above is passed to the shortcuts object. The three items
    // with an empty sequence (Export Sound, Import Sound and Again) are not.
    for (QAction* item : {openPortAction, playAction, closePortAction, exitAction, copyAction,
                          selectAllAction, deleteAllAction, openLogAction, saveLogAsAction,
                          analysisAction, historyAction, newDrillAction, scoreAction})
        shortcuts_->Add(item);
}

} // namespace ui
