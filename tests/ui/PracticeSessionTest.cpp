// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The practice session without the main window: a bare window, a text box
// for the log, the target's view, recorded message boxes, and a player that
// keeps what it is asked to play.
#include "ui/PracticeSession.h"
#include "fist/Synthesis.h"
#include "practiceview/ScoreWindow.h"
#include "practiceview/TargetView.h"
#include "support/RecordedMessageBoxes.h"
#include "ui/TextBoxLines.h"
#include "ui/WindowBase.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

class BareWindow final : public ui::WindowBase {
protected:
    void HandleEvent(const ui::WindowEvent&) override {}
};

std::vector<std::string> LinesOf(const keylog::LogSource& log) {
    std::vector<std::string> lines;
    for (int i = 0; i < log.Count(); ++i)
        lines.push_back(log.Line(i));
    return lines;
}

practice::Drill TextDrill(const std::string& text) {
    practice::DrillRecipe recipe;
    recipe.kind = practice::DrillKind::Text;
    recipe.typed = text;
    std::string refusal;
    const std::optional<practice::Drill> drill = practice::MakeDrill(recipe, refusal);
    EXPECT_TRUE(drill) << refusal;
    return drill.value_or(practice::Drill{});
}

class PracticeSessionTest : public ::testing::Test {
protected:
    // Pumps the Qt event loop in slices of at most 5 ms until done() holds or ten seconds have
    // passed, then tests done() once more, so a condition met right at the deadline still counts.
    template <class Done> bool ProcessEventsUntil(Done done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < limit)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
    // Appends count lines of "time\tstate" with times 100 apart and states alternating from 1;
    // with count 3 the lines are "0\t1", "100\t0" and "200\t1".
    void AddLines(int count) {
        for (int i = 0; i < count; ++i)
            ui::TextBoxLines(*Box).Add(std::to_string(i * 100) + (i % 2 ? "\t0" : "\t1"));
    }

    // Each call builds a new session. The recording callback reads Recording when it is called, so
    // a test can flip it later. The player callback keeps each log's lines in Played instead of
    // sounding them.
    ui::PracticeSession* MakeSession() {
        return new ui::PracticeSession(ui::PracticeSession::Parts{
            Window, *Box, *Target, Messages, "", [this] { return Recording; },
            [this](std::unique_ptr<keylog::TextLog> log) {
                Played.push_back(LinesOf(*log));
            }});
    }

    BareWindow Window;
    QPlainTextEdit* Box = new QPlainTextEdit(&Window);
    practiceview::TargetView* Target = new practiceview::TargetView(&Window);
    testing_support::RecordedMessageBoxes Messages;
    bool Recording = false;
    std::vector<std::vector<std::string>> Played;
    // Declared last because members are initialised in declaration order, and MakeSession needs
    // Window, Box, Target and Messages to exist already.
    ui::PracticeSession* Session = MakeSession();
};

TEST_F(PracticeSessionTest, TheLastDrillComesBackFromTheSettingsAndGoesBackIntoThem) {
    struct Case {
        const char* kind;
        int lesson;
        const char* text;
        int minutes100;
        std::uint64_t seed;
    };
    // The koch case has no text and zero minutes. The text case's 150 hundredths should come back
    // as a 1.5-minute recipe length.
    for (const Case& c : {Case{"koch", 5, "", 0, 42}, Case{"text", 1, "CQ DE TEST", 150, 7}}) {
        SCOPED_TRACE(c.kind);
        settings::PracticeSection stored = ui::PracticeSession::StoredDefaults();
        stored.kind = c.kind;
        stored.lesson = c.lesson;
        stored.text = c.text;
        stored.length = 30;
        stored.minutes100 = c.minutes100;
        stored.wpm = 18;
        stored.seed = c.seed;
        // A fresh session per case, so a drill chosen in the first case cannot leak into the
        // second one's ToSave.
        Session = MakeSession(); // as at start-up
        Session->Restore(stored);
        EXPECT_FALSE(Session->ToSave()) << "nothing chosen yet: nothing written";

        // Restore alone chooses nothing. Again builds the drill from the restored settings, and
        // only after that does ToSave return a section.
        Session->Again();
        ASSERT_TRUE(Session->Drill());
        const practice::DrillRecipe& recipe = Session->Drill()->recipe;
        EXPECT_EQ(practice::NameOf(recipe.kind), c.kind);
        EXPECT_EQ(recipe.lesson, c.lesson);
        EXPECT_EQ(recipe.seed, c.seed);
        EXPECT_DOUBLE_EQ(recipe.length.minutes, c.minutes100 / 100.0);
        EXPECT_DOUBLE_EQ(recipe.length.wpm, 18);

        const std::optional<settings::PracticeSection> saved = Session->ToSave();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->kind, stored.kind);
        EXPECT_EQ(saved->lesson, stored.lesson);
        EXPECT_EQ(saved->set, "both");
        EXPECT_EQ(saved->text, stored.text);
        EXPECT_EQ(saved->length, 30);
        EXPECT_EQ(saved->minutes100, stored.minutes100);
        EXPECT_EQ(saved->wpm, 18);
        EXPECT_EQ(saved->seed, stored.seed);
    }
}

TEST_F(PracticeSessionTest, TheAttemptStartsWhereTheDrillsFirstRecordingBegan) {
    AddLines(3);
    Session->Start(TextDrill("EE"));
    EXPECT_EQ(Session->AttemptFirstLine(), 0) << "no recording yet: the whole box";
    EXPECT_TRUE(Target->isVisibleTo(&Window));
    EXPECT_EQ(Target->Target(), "EE");
    EXPECT_GE(Window.Width(), 640) << "room for the target";
    EXPECT_GE(Window.Height(), 480);
    AddLines(2);
    Session->RecordingStarted();
    EXPECT_EQ(Session->AttemptFirstLine(), 5);
    AddLines(2);
    Session->RecordingStarted();
    EXPECT_EQ(Session->AttemptFirstLine(), 5) << "only the drill's first recording";
    Box->clear();
    Session->AttemptRestarts();
    EXPECT_EQ(Session->AttemptFirstLine(), 0);

    Recording = true;
    AddLines(4);
    Session->Start(TextDrill("TT"));
    EXPECT_EQ(Session->AttemptFirstLine(), 4) << "begun while recording: from the next line";
}

TEST_F(PracticeSessionTest, WithoutADrillThereIsNothingToScoreOrHear) {
    // With no drill, the end of a recording shows nothing. ScoreNow, by contrast, tells the user,
    // owned by the window, how to get a drill.
    Session->RecordingEnded();
    EXPECT_TRUE(Messages.Shown.empty()) << "a recording's end scores only a drill";
    Session->ScoreNow();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].text, "No drill to score: choose Practice > New Drill first.");
    EXPECT_EQ(Messages.Shown[0].owner, &Window);
    Session->HearTarget();
    Session->HearAttempt();
    EXPECT_TRUE(Played.empty());
}

TEST_F(PracticeSessionTest, ARecordingsEndScoresTheAttemptWhichCanThenBeHeard) {
    const practice::Drill drill = TextDrill("PARIS");
    Session->Start(drill);
    Session->HearTarget();
    // The expected target is the drill's text synthesised at the drill's own speed, which is what
    // HearTarget should hand the player.
    fist::SynthesisOptions ideal;
    ideal.wpm = drill.recipe.length.wpm;
    const keylog::TextLog target(fist::SynthesizeLog(drill.text, ideal));
    ASSERT_EQ(Played.size(), 1u);
    EXPECT_EQ(Played[0], LinesOf(target)) << "the target, ideally at the drill's speed";

    Session->RecordingEnded();
    // The box is still empty, so the first RecordingEnded shows no score.
    EXPECT_EQ(Session->ScoresShown(), 0) << "an empty attempt is not scored at the end";
    Box->setPlainText(QString::fromStdString(fist::SynthesizeLog(drill.text, ideal)));
    Session->RecordingEnded();
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return Session->Score() && Session->Score()->isVisible(); }));
    EXPECT_GE(Session->ScoresShown(), 1);
    Session->HearAttempt();
    ASSERT_EQ(Played.size(), 2u);
    // The attempt played back is the box's contents as scored. Since they were synthesised from
    // the ideal, they match the target.
    EXPECT_EQ(Played[1], LinesOf(target)) << "the attempt as scored";
}

} // namespace
