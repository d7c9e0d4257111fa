// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "fist/Synthesis.h"
#include "historyview/HistoryWindow.h"
#include "historyview/SessionTable.h"
#include "log/KeyingLog.h"
#include "practiceview/DrillDialog.h"
#include "sessions/Library.h"
#include "sessions/SessionClosing.h"
#include "summary/SessionSummarizer.h"
#include "ui/MainWindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

constexpr int kPort = 1;

class SessionLibraryTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        LibraryPath = Dir.Path("sessions.sqlite");
    }

    // Keys a dah and a dit through the fake port: four changes.
    void KeyTwoMarks() {
        for (const auto& [down, ms] :
             {std::pair{true, 180u}, {false, 60u}, {true, 60u}, {false, 0u}}) {
            Key(kPort, down);
            Timers.advance(ms);
        }
    }

    std::string BoxText() const { return Window->logText->toPlainText().toStdString(); }
};

TEST_F(SessionLibraryTest, ARecordingIsKeptWithEveryChangeAsTheBoxHasIt) {
    ui::MainWindow& window = CreateWindow();
    window.logText->clear();
    Press(window.logText, Qt::Key_F5);
    KeyTwoMarks();
    window.closePortAction->trigger();
    ASSERT_TRUE(window.Journal()->Flush());

    auto library = sessions::Library::OpenToRead(LibraryPath);
    const auto listed = library->List();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, sessions::SessionKind::Recording);
    EXPECT_EQ(listed[0].state, sessions::SessionState::Closed);
    EXPECT_EQ(listed[0].source, "serial-key");
    EXPECT_EQ(listed[0].port.rfind("COM1", 0), 0u) << listed[0].port;
    EXPECT_EQ(keylog::LogText(library->KeyChangesOf(listed[0].id)), BoxText());

    // What the user edits afterwards does not rewrite the session.
    window.logText->setPlainText(QStringLiteral("0\t1\n"));
    ASSERT_TRUE(window.Journal()->Flush());
    EXPECT_EQ(library->KeyChangesOf(listed[0].id).size(), 4u);
}

TEST_F(SessionLibraryTest, AnOpenedPortThatRecordsNothingIsNotKept) {
    ui::MainWindow& window = CreateWindow();
    Press(window.logText, Qt::Key_F5);
    window.closePortAction->trigger();
    ASSERT_TRUE(window.Journal()->Flush());
    EXPECT_TRUE(sessions::Library::OpenToRead(LibraryPath)->List().empty());
}

TEST_F(SessionLibraryTest, AnInterruptedRecordingIsClosedAndTheStatusLineSaysWhere) {
    std::int64_t id = 0;
    {
        auto library = sessions::Library::OpenAsOwner(LibraryPath);
        // Left open by a writer that is gone.
        library->Database().Execute(
            "INSERT INTO sessions(kind, state, started_utc_ms, utc_offset_s, writer_pid, "
            "writer_start) VALUES('recording', 'open', 1000, 0, 0, 0)");
        id = library->Database().LastInsertId();
    }
    ui::MainWindow& window = CreateWindow();
    const QString expected =
        QStringLiteral("An interrupted recording was kept: session %1").arg(id);
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return window.statusLabel->toolTip().startsWith(expected);
    })) << window.statusLabel->toolTip().toStdString();
    // It stays while the status it stands in for does: a resize keeps it.
    window.resize(window.width() + 40, window.height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.statusLabel->toolTip().startsWith(expected));
    EXPECT_TRUE(Messages.Shown.empty()) << "no question at start";
    EXPECT_EQ(sessions::Library::OpenToRead(LibraryPath)->Find(id)->summary.state,
              sessions::SessionState::Interrupted);
}

// A library that cannot be written: one notice, and the recording goes on
// in the box as it always did.
TEST_F(SessionLibraryTest, ALibraryThatCannotBeWrittenLeavesTheBoxAlone) {
    Dir.Write("blocked", "a file where the folder should be");
    LibraryPath = Dir.Path("blocked") + "/sessions.sqlite";
    ui::MainWindow& window = CreateWindow();
    window.logText->clear();
    Press(window.logText, Qt::Key_F5);
    KeyTwoMarks();
    EXPECT_EQ(window.Lines().Count(), 4);
    EXPECT_FALSE(window.Journal()->Flush());
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return window.statusLabel->toolTip().contains(QStringLiteral("cannot be")); }));
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_EQ(window.Lines().Count(), 4);
}

// Log > History lists the library; a session opened there comes into the
// box exactly as it was recorded, asking first when the box changed.
TEST_F(SessionLibraryTest, ASessionOpensFromTheHistoryIntoTheBox) {
    const std::string log = fist::SynthesizeLog("CQ DE K");
    std::int64_t id = 0;
    {
        auto library = sessions::Library::OpenAsOwner(LibraryPath);
        id = library->Import(log, "cq.log", 1000, 0, summary::Summarize);
    }
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText(QStringLiteral("0\t1\n"));
    window.logText->document()->setModified(true);
    Press(window.logText, Qt::Key_F9);
    ASSERT_NE(window.History(), nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return window.History()->table->rowCount() == 1; }));
    window.History()->table->Choose(id);

    window.History()->OpenChosen(); // the user says no
    ProcessEventsUntil([&] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(BoxText(), "0\t1\n");
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0].kind, "confirm");

    Dialogs.Confirmations.push_back(true);
    window.History()->OpenChosen();
    ASSERT_TRUE(ProcessEventsUntil([&] { return BoxText() == log; })) << BoxText();

    // A recording ended while the history is open shows up in it unasked.
    Press(window.logText, Qt::Key_F5);
    KeyTwoMarks();
    window.closePortAction->trigger();
    EXPECT_TRUE(ProcessEventsUntil([&] { return window.History()->table->rowCount() == 2; }));
}

// The drill of the characters keyed worst takes them from the last
// sessions, not only from the log in the box.
TEST_F(SessionLibraryTest, TheDrillDialogOffersTheWeakestOfTheLastSessions) {
    std::string expected;
    {
        auto library = sessions::Library::OpenAsOwner(LibraryPath);
        for (int day = 0; day < 3; ++day)
            library->Import(fist::SynthesizeLog("QQ KK AR"), "q", day * 86'400'000LL, 0,
                            summary::Summarize);
        library->Database().Execute("UPDATE character_results SET mean_error_units = 0.9 "
                                    "WHERE character = 'K'");
        for (const std::string& character : library->WeakestCharacters())
            expected += character;
    }
    ASSERT_EQ(expected.substr(0, 1), "K");
    ui::MainWindow& window = CreateWindow();
    window.logText->clear();
    window.newDrillAction->trigger();
    practiceview::DrillDialog* dialog = nullptr;
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return (dialog = window.findChild<practiceview::DrillDialog*>()) != nullptr; }));
    EXPECT_EQ(dialog->weakEdit->text().toStdString(), expected);
}

} // namespace
