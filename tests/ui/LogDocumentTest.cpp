// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The log as a document without the main window: a bare text box, scripted
// file dialogs and recorded message boxes.
#include "ui/LogDocument.h"
#include "support/RecordedMessageBoxes.h"
#include "support/ScriptedFileDialogs.h"
#include "support/TempDir.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace {

class LogDocumentTest : public ::testing::Test {
protected:
    // Reads the box in full; the file tests compare against it.
    std::string BoxText() const { return Box.toPlainText().toStdString(); }

    testing_support::TempDir Dir;
    QWidget Window;
    QPlainTextEdit Box{&Window};
    testing_support::ScriptedFileDialogs Dialogs;
    testing_support::RecordedMessageBoxes Messages;
    int Replaced = 0;
    // Declared last, so it is built after, and destroyed before, the window, box, dialogs and
    // message boxes it is given by reference. The last callback counts each time the document
    // reports that it replaced the box's text.
    ui::LogDocument Document{Window,
                             Box,
                             Dialogs,
                             Messages,
                             [] { return 8000; },
                             [this] {
                                 ++Replaced;
                             }};
};

TEST_F(LogDocumentTest, TheFolderIsRememberedOnlyOnceADialogChoseAnother) {
    // Nothing has been shown yet, so dialogs start in the home folder.
    EXPECT_EQ(Document.DialogFolder(), QDir::homePath().toStdString()) << "none yet: home";
    Document.ShowFolder(Dir.Path("logs"));
    EXPECT_EQ(Document.DialogFolder(), Dir.Path("logs"));

    Dialogs.FilesToSave.push_back(Dir.Path("logs/same.log"));
    Document.SaveAs();
    // The save dialog opens in the folder ShowFolder set.
    EXPECT_EQ(Dialogs.Questions.back().folder, Dir.Path("logs"));
    // Saving into the folder already in use gives nothing new to remember.
    EXPECT_FALSE(Document.FolderToSave()) << "the folder it had";
    // No scripted file is left, so the dialog returns no choice.
    Document.SaveAs(); // cancelled
    EXPECT_FALSE(Document.FolderToSave());

    Dialogs.FilesToSave.push_back(Dir.Path("out.log"));
    Document.SaveAs();
    // Dir.Path("") ends in a separator. Dropping its last character gives the temporary folder
    // itself, which out.log was saved into.
    EXPECT_EQ(Document.FolderToSave(), Dir.Path("").substr(0, Dir.Path("").size() - 1));
    EXPECT_EQ(Document.DialogFolder(), *Document.FolderToSave());
    EXPECT_EQ(Dir.Read("out.log"), BoxText());
}

TEST_F(LogDocumentTest, ReplacingAChangedBoxAsksFirstAndTellsTheOwner) {
    Dir.Write("in.log", "0\t1\n80\t0\n");
    Box.setPlainText(QStringLiteral("typed"));
    Box.document()->setModified(true);

    // Answers no to the question about losing the changed text. Open then stops before asking for
    // a file.
    Dialogs.Confirmations.push_back(false);
    Document.Open();
    EXPECT_EQ(Dialogs.Questions.back().kind, "confirm");
    EXPECT_EQ(BoxText(), "typed");
    EXPECT_EQ(Replaced, 0);

    Dialogs.Confirmations.push_back(true);
    Dialogs.FilesToOpen.push_back(Dir.Path("missing.log"));
    Document.Open();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].owner, &Window);
    // The message carries the system's reason in parentheses after the path.
    EXPECT_EQ(Messages.Shown[0].text,
              "Unable to open " + Dir.Path("missing.log") + " (No such file or directory)");
    EXPECT_EQ(BoxText(), "typed") << "a file that is not there replaces nothing";
    EXPECT_EQ(Replaced, 0);

    Dialogs.Confirmations.push_back(true);
    Dialogs.FilesToOpen.push_back(Dir.Path("in.log"));
    Document.Open();
    EXPECT_EQ(BoxText(), "0\t1\n80\t0\n");
    EXPECT_EQ(Replaced, 1);
    EXPECT_FALSE(Box.document()->isModified()) << "as last opened";
    // Just opened and unmodified, so replacing the box needs no confirmation.
    EXPECT_TRUE(Document.MayReplace()) << "nothing to lose: no question";
    EXPECT_EQ(Dialogs.Questions.back().kind, "open");
}

} // namespace
