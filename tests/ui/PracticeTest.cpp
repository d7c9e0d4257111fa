// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "analysisview/KeyChart.h"
#include "fist/MorseTiming.h"
#include "practiceview/DrillDialog.h"
#include "practiceview/ScoreWindow.h"
#include "practiceview/TargetView.h"
#include "ui/MainWindowFixture.h"
#include "ui/PracticeSession.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>

#include <string>
#include <vector>

namespace {

constexpr int kPort = 1;
// 20 WPM.
constexpr std::uint32_t kUnit = 60;

const QString kRight = QStringLiteral("#1a7f37");
const QString kWrong = QStringLiteral("#cf222e");
const QString kNotYet = QStringLiteral("#8c959f");

// A key press of so many units and the rest after it, in units.
struct Stroke {
    int down;
    int up;
};

class PracticeTest : public MainWindowFixture {
protected:
    // The window with an empty log and a typed text as the drill, through
    // the dialog as a user chooses it.
    ui::MainWindow& WindowWithDrill(const char* text) {
        ui::MainWindow& window = CreateWindow();
        window.logText->clear();
        window.newDrillAction->trigger();
        // It opens once the weakest characters are looked up.
        practiceview::DrillDialog* dialog = nullptr;
        EXPECT_TRUE(ProcessEventsUntil(
            [&] { return (dialog = window.findChild<practiceview::DrillDialog*>()) != nullptr; }));
        if (!dialog)
            return window;
        dialog->kindList->setCurrentIndex(dialog->kindList->findText("A text of my own"));
        dialog->textEdit->setPlainText(QString::fromLatin1(text));
        EXPECT_EQ(dialog->preview->toPlainText().toStdString(),
                  QString::fromLatin1(text).toUpper().toStdString());
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
        ProcessEventsUntil([&] { return window.Practice().Drill().has_value(); });
        return window;
    }

    void Record() { Press(Window->logText, Qt::Key_F5); }

    void KeyStrokes(const std::vector<Stroke>& strokes) {
        for (const Stroke& stroke : strokes) {
            Key(kPort, true);
            Timers.advance(static_cast<std::uint32_t>(stroke.down) * kUnit);
            Key(kPort, false);
            Timers.advance(static_cast<std::uint32_t>(stroke.up) * kUnit);
        }
    }

    // Stops the recording and waits for the score window it brings.
    practiceview::ScoreWindow& StopAndAwaitScore() {
        const int before = Window->Practice().ScoresShown();
        Press(Window->logText, Qt::Key_F4);
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return Window->Practice().Score() && Window->Practice().Score()->isVisible() &&
                   Window->Practice().ScoresShown() > before && Window->Practice().Score()->Shown();
        }));
        return *Window->Practice().Score();
    }

    QString TargetHtml() const { return Window->targetView->ShownHtml(); }
};

// T U E keyed right: T, a character gap, U, a word gap, E.
const std::vector<Stroke> kTuERight = {{3, 3}, {1, 1}, {1, 1}, {3, 7}, {1, 7}};

TEST_F(PracticeTest, ADrillKeyedRightColoursAsItGoesAndScoresFull) {
    ui::MainWindow& window = WindowWithDrill("tu e");
    EXPECT_TRUE(window.targetView->isVisible());
    EXPECT_TRUE(TargetHtml().contains(kNotYet));
    EXPECT_FALSE(TargetHtml().contains(kRight));
    Record();
    // T and U keyed; E not yet: the colours follow without a stop.
    KeyStrokes({{3, 3}, {1, 1}, {1, 1}, {3, 7}});
    ASSERT_TRUE(ProcessEventsUntil([&] { return TargetHtml().contains(kRight); }))
        << TargetHtml().toStdString();
    EXPECT_TRUE(TargetHtml().contains(kNotYet)) << "E is not keyed yet";
    EXPECT_FALSE(TargetHtml().contains(kWrong));

    KeyStrokes({{1, 7}});
    practiceview::ScoreWindow& score = StopAndAwaitScore();
    EXPECT_EQ(score.Shown()->score.accuracyPct, 100);
    EXPECT_TRUE(score.Shown()->score.errors.empty());
    EXPECT_EQ(score.errorList->item(0)->text(), "No errors.");
    EXPECT_FALSE(TargetHtml().contains(kNotYet)) << TargetHtml().toStdString();
    EXPECT_EQ(score.characterTable->rowCount(), 3);
    EXPECT_EQ(window.Lines().Count(), 10) << "the log stays in the box";
}

// "T U" keyed with an element space between them reads as X; the chart's
// ideal lane is the text keyed, so the keyed gap of one unit stands above
// an ideal gap of three.
TEST_F(PracticeTest, ARunTogetherPairIsNamedAndShownAgainstTheIdealGap) {
    ui::MainWindow& window = WindowWithDrill("tu e");
    Record();
    KeyStrokes({{3, 1}, {1, 1}, {1, 1}, {3, 7}, {1, 7}});
    practiceview::ScoreWindow& score = StopAndAwaitScore();
    const practice::Score& scored = score.Shown()->score;
    ASSERT_FALSE(scored.errors.empty());
    EXPECT_EQ(scored.errors[0].kind, practice::Fault::RunTogether);
    EXPECT_TRUE(TargetHtml().contains(kWrong));
    EXPECT_EQ(score.errorList->item(0)->text().toStdString(), scored.errors[0].cause);

    const analysisview::KeyChartModel& chart = score.keyChart->Model();
    ASSERT_GE(chart.Keyed().size(), 4u);
    ASSERT_GE(chart.Ideal().size(), 4u);
    // T's mark, then U's first: keyed one unit apart, ideally three.
    EXPECT_NEAR(chart.Keyed()[1].fromMs - chart.Keyed()[0].toMs, 1.0 * kUnit, 1);
    EXPECT_NEAR(chart.Ideal()[1].fromMs - chart.Ideal()[0].toMs,
                fist::timing::kCharacterSpaceUnits * kUnit, 6);

    // Choosing the error selects its lines in the log and its marks in the chart.
    window.logText->moveCursor(QTextCursor::End);
    score.errorList->setCurrentRow(0);
    const QTextCursor selection = window.logText->textCursor();
    ASSERT_TRUE(selection.hasSelection());
    const int firstLine =
        window.logText->document()->findBlock(selection.selectionStart()).blockNumber();
    const int lastLine =
        window.logText->document()->findBlock(selection.selectionEnd()).blockNumber();
    EXPECT_EQ(firstLine, scored.errors[0].firstLine + window.Practice().AttemptFirstLine());
    EXPECT_EQ(lastLine, scored.errors[0].lastLine + window.Practice().AttemptFirstLine());
    EXPECT_GE(score.keyChart->Chosen(), 0);
}

// The attempt starts with the drill's first recording: what the box held
// before is neither scored nor lost.
TEST_F(PracticeTest, TheAttemptStartsWhereTheDrillsRecordingBegan) {
    ui::MainWindow& window = CreateWindow();
    window.logText->setPlainText(QStringLiteral("0\t1\n500\t0\n"));
    practice::Drill drill;
    drill.recipe.kind = practice::DrillKind::Text;
    drill.text = "E";
    window.Practice().Start(drill);
    Record();
    EXPECT_EQ(window.Practice().AttemptFirstLine(), 2);
    KeyStrokes({{1, 7}});
    practiceview::ScoreWindow& score = StopAndAwaitScore();
    EXPECT_EQ(score.Shown()->score.accuracyPct, 100);
    EXPECT_EQ(window.Lines().Line(0), "0\t1");
}

TEST_F(PracticeTest, ScoringNothingKeyedSaysSoInTheWindow) {
    ui::MainWindow& window = WindowWithDrill("paris");
    window.scoreAction->trigger();
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return window.Practice().Score() && window.Practice().Score()->isVisible(); }));
    EXPECT_TRUE(window.Practice().Score()->message->isVisible());
    EXPECT_TRUE(window.Practice().Score()->message->text().startsWith("Nothing keyed"));
    EXPECT_TRUE(window.targetView->Note().startsWith("Nothing keyed"));
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(PracticeTest, HearingTheTargetAndTheAttemptPlaysEachOfTheirMarks) {
    UseManualAudio();
    WindowWithDrill("tu e");
    Record();
    KeyStrokes({{3, 3}, {1, 1}, {1, 1}, {3, 7}, {1, 7}});
    practiceview::ScoreWindow& score = StopAndAwaitScore();

    // The sidetone's tones of the recording come first.
    const std::size_t sidetones = ToneLengths().size();
    score.hearTargetButton->click();
    EXPECT_EQ(Window->statusLabel->text(), "Playing");
    PlayToTheEnd();
    EXPECT_EQ(ToneLengths().size() - sidetones, 5u) << "T, U's three elements and E";
    EXPECT_EQ(Window->Lines().Count(), 10) << "the box is not played, nor changed";

    const std::size_t before = ToneLengths().size();
    score.hearYoursButton->click();
    PlayToTheEnd();
    EXPECT_EQ(ToneLengths().size() - before, 5u);
}

TEST_F(PracticeTest, TheLastDrillIsKeptInItsOwnSectionAndMadeAgain) {
    std::string text;
    {
        ui::MainWindow& window = WindowWithDrill("cq de k");
        text = window.Practice().Drill()->text;
        window.exitAction->trigger();
    }
    const std::string file = Dir.Read("Tappolog.ini");
    EXPECT_NE(file.find("[practice]\nkind=text\n"), std::string::npos) << file;
    EXPECT_NE(file.find("text=CQ DE K\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("[main]\ntop="), 0u) << "the first sections stay first, as they were";
    DestroyWindow();

    ui::MainWindow& window = CreateWindow();
    EXPECT_FALSE(window.Practice().Drill().has_value());
    EXPECT_FALSE(window.targetView->isVisible());
    window.againAction->trigger();
    ASSERT_TRUE(window.Practice().Drill().has_value());
    EXPECT_EQ(window.Practice().Drill()->text, text);
}

TEST_F(PracticeTest, WithoutADrillNothingChangesAndScoreSaysWhatToDo) {
    ui::MainWindow& window = CreateWindow();
    EXPECT_FALSE(window.targetView->isVisible());
    Press(window.logText, Qt::Key_F8);
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_NE(Messages.Shown[0].text.find("New Drill"), std::string::npos);
    window.exitAction->trigger();
    EXPECT_EQ(Dir.Read("Tappolog.ini").find("[practice]"), std::string::npos);
}

} // namespace
