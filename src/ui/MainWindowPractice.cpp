// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Practice: a drill's text above the log, coloured as the attempt is
// scored beside the GUI thread, and the score in a window of its own when
// the recording stops or the user asks for it.
#include "ui/MainWindow.h"

#include "analysisview/LogSelection.h"
#include "background/BackgroundTask.h"
#include "fist/Analysis.h"
#include "fist/Synthesis.h"
#include "log/TextLog.h"
#include "practiceview/DrillDialog.h"
#include "practiceview/LiveScoring.h"
#include "practiceview/ScoreWindow.h"
#include "practiceview/TargetView.h"
#include "sessions/Library.h"
#include "ui/Application.h"
#include "ui/MessageBoxes.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace ui {

namespace {

// Often enough that the colours follow the key within a second, with the
// scoring of a long attempt (well under a second) in between.
constexpr int kLiveScoreIntervalMs = 250;

// The window grows to at least this while a drill is on: the target's large
// type needs room beside the log.
constexpr int kDrillWidth = 640;
constexpr int kDrillHeight = 480;

std::string AboutDrill(const practice::DrillRecipe& recipe) {
    std::string about = std::string(practice::NameOf(recipe.kind));
    if (recipe.kind == practice::DrillKind::Koch)
        about += " lesson " + std::to_string(recipe.lesson);
    return "Drill: " + about + ", seed " + std::to_string(recipe.seed) + ".";
}

} // namespace

void MainWindow::BuildPractice() {
    drillLookup_ = new background::BackgroundTask(this);
    liveScoring_ = new practiceview::LiveScoring(this);
    connect(liveScoring_, &practiceview::LiveScoring::Scored, this,
            [this](std::shared_ptr<const practiceview::ScoredAttempt> scored) {
                Application::Guarded([&] { ShowScored(std::move(scored)); });
            });
    liveTimer_ = new QTimer(this);
    liveTimer_->setInterval(kLiveScoreIntervalMs);
    connect(liveTimer_, &QTimer::timeout, this, [this] { ScoreLive(); });
    connect(logText->document(), &QTextDocument::contentsChanged, this,
            &MainWindow::AttemptChanged);
}

void MainWindow::NewDrill() {
    // The characters this sender keys worst are looked up beside the GUI
    // thread (the library is on disk); the dialog opens when they are in.
    if (drillLookup_->Busy())
        return;
    drillLookup_->Start([this, log = logText->toPlainText().toStdString(),
                         library = services_.libraryPath](const background::TaskContext&) {
        const std::string weakest = WeakestCharacters(library, log);
        return background::BackgroundTask::Delivery(
            [this, weakest] { Application::Guarded([&] { OpenDrillDialog(weakest); }); });
    });
}

std::string MainWindow::WeakestCharacters(const std::string& library, const std::string& log) {
    std::vector<std::string> weakest;
    // From the last sessions when there are any; otherwise from the box.
    if (!library.empty()) {
        try {
            weakest = sessions::Library::OpenToRead(library)->WeakestCharacters();
        } catch (const std::exception&) {
            // A library that cannot be read offers nothing; the box still may.
        }
    }
    if (weakest.empty())
        weakest = fist::Analyze(keylog::TextLog(log)).weakest;
    std::string joined;
    for (const std::string& text : weakest)
        joined += text;
    return joined;
}

void MainWindow::OpenDrillDialog(const std::string& weakest) {
    practice::DrillRecipe start = lastRecipe_.value_or(practice::DrillRecipe{});
    start.seed = practiceview::FreshSeed();
    auto* dialog = new practiceview::DrillDialog(start, weakest, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Application::Guarded([&] {
            if (const auto& drill = dialog->Drill())
                StartDrill(*drill);
        });
    });
    dialog->open();
}

void MainWindow::DrillAgain() {
    if (!lastRecipe_) {
        NewDrill();
        return;
    }
    std::string refusal;
    if (const std::optional<practice::Drill> drill = practice::MakeDrill(*lastRecipe_, refusal))
        StartDrill(*drill);
    else
        Application::ShowError("The last drill cannot be made again: " + refusal);
}

void MainWindow::StartDrill(const practice::Drill& drill) {
    drill_ = drill;
    lastRecipe_ = drill.recipe;
    // A typed text is kept as it keys: one line, as the settings hold it.
    if (drill.recipe.kind == practice::DrillKind::Text)
        lastRecipe_->typed = drill.text;
    practiceSettingsChanged_ = true;
    // A drill begun while recording starts its attempt at the next line;
    // otherwise with the first recording, or the whole box until then.
    attemptRecorded_ = recording_.Running();
    attemptFirstLine_ = attemptRecorded_ ? Lines().Count() : 0;
    attemptChanged_ = false;
    scoreWanted_ = false;
    lastScored_.reset();
    targetView->SetTarget(drill.text, AboutDrill(drill.recipe));
    targetView->show();
    if (Width() < kDrillWidth || Height() < kDrillHeight)
        SetBounds(Left(), Top(), std::max(Width(), kDrillWidth), std::max(Height(), kDrillHeight));
    liveTimer_->start();
}

void MainWindow::AttemptRestarts() {
    attemptFirstLine_ = 0;
    attemptRecorded_ = false;
    // The box starts again: a keyer recording under way goes on into it
    // from line 0 (its time base restarts too); none: no keyer's keying.
    if (recording_.Running() && recording_.Setup().KeyerKeys() && paddleKeying_) {
        paddleKeying_->contacts.clear();
        paddleKeying_->firstLine = 0;
    } else {
        paddleKeying_.reset();
    }
}

void MainWindow::RecordingStarted() {
    if (!drill_ || attemptRecorded_)
        return;
    attemptRecorded_ = true;
    attemptFirstLine_ = Lines().Count();
    attemptChanged_ = true;
}

void MainWindow::AttemptChanged() {
    if (drill_)
        attemptChanged_ = true;
}

std::string MainWindow::AttemptText() const {
    const std::string text = logText->toPlainText().toStdString();
    std::size_t at = 0;
    for (int line = 0; line < attemptFirstLine_ && at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(at);
}

void MainWindow::StartScoring(bool withChart) {
    if (!drill_)
        return;
    if (liveScoring_->Start(drill_->text, AttemptText(), attemptFirstLine_, withChart))
        attemptChanged_ = false;
}

void MainWindow::ScoreLive() {
    if (attemptChanged_ && !liveScoring_->Busy())
        StartScoring(false);
}

void MainWindow::ScoreNow() {
    if (!drill_) {
        services_.messageBoxes.Show(this, "No drill to score: choose Practice > New Drill first.");
        return;
    }
    scoreWanted_ = true;
    if (!liveScoring_->Busy())
        StartScoring(true);
}

void MainWindow::ShowScored(std::shared_ptr<const practiceview::ScoredAttempt> scored) {
    // A score of a drill since left is of no use.
    if (!drill_ || scored->target != drill_->text)
        return;
    lastScored_ = scored;
    ++scoresShown_;
    targetView->ShowScore(scored->score);
    if (scored->score.marks == 0)
        targetView->SetNote(
            QStringLiteral("Nothing keyed to score yet: record with F5 and key the text above."));
    if (scoreWanted_) {
        // A live score started before the request has no chart: score again.
        if (!scored->chart)
            StartScoring(true);
        else
            ShowScoreWindow(std::move(scored));
    }
    if (attemptChanged_ && !liveScoring_->Busy())
        StartScoring(scoreWanted_);
}

void MainWindow::ShowScoreWindow(std::shared_ptr<const practiceview::ScoredAttempt> scored) {
    scoreWanted_ = false;
    if (!scoreWindow_) {
        scoreWindow_ = new practiceview::ScoreWindow(this);
        connect(
            scoreWindow_, &practiceview::ScoreWindow::LinesChosen, this,
            [this](int first, int last) { analysisview::SelectLogLines(*logText, first, last); });
        connect(scoreWindow_, &practiceview::ScoreWindow::HearTarget, this,
                [this] { Application::Guarded([this] { HearTarget(); }); });
        connect(scoreWindow_, &practiceview::ScoreWindow::HearYours, this,
                [this] { Application::Guarded([this] { HearAttempt(); }); });
    }
    scoreWindow_->Show(std::move(scored));
    scoreWindow_->show();
    scoreWindow_->raise();
}

void MainWindow::HearTarget() {
    if (!drill_)
        return;
    fist::SynthesisOptions ideal;
    // The sender's measured speed, or the drill's own until there is one.
    ideal.wpm = lastScored_ && lastScored_->score.wpm > 0 ? lastScored_->score.wpm
                                                          : drill_->recipe.length.wpm;
    StartPlayOf(std::make_unique<keylog::TextLog>(fist::SynthesizeLog(drill_->text, ideal)));
}

void MainWindow::HearAttempt() {
    if (!lastScored_)
        return;
    StartPlayOf(std::make_unique<keylog::TextLog>(lastScored_->attempt));
}

void MainWindow::LoadPracticeSettings() {
    const std::string kind = settingsFile_->ReadString("practice", "kind", "");
    const std::optional<practice::DrillKind> named = practice::DrillKindNamed(kind);
    if (!named)
        return;
    practice::DrillRecipe recipe;
    recipe.kind = *named;
    recipe.lesson = settingsFile_->ReadInteger("practice", "lesson", recipe.lesson);
    recipe.groupCharacters =
        practice::GroupCharactersNamed(settingsFile_->ReadString("practice", "set", "both"))
            .value_or(practice::GroupCharacters::Both);
    recipe.weak = settingsFile_->ReadString("practice", "weak", "");
    recipe.typed = settingsFile_->ReadString("practice", "text", "");
    recipe.length.characters =
        settingsFile_->ReadInteger("practice", "length", recipe.length.characters);
    // Minutes in hundredths, as the dialog shows them; 0: by characters.
    recipe.length.minutes = settingsFile_->ReadInteger("practice", "minutes100", 0) / 100.0;
    recipe.length.wpm =
        settingsFile_->ReadInteger("practice", "wpm", static_cast<std::int32_t>(recipe.length.wpm));
    recipe.seed = static_cast<std::uint64_t>(
        std::max<std::int32_t>(0, settingsFile_->ReadInteger("practice", "seed", 0)));
    lastRecipe_ = recipe;
}

void MainWindow::SavePracticeSettings() {
    if (!practiceSettingsChanged_ || !lastRecipe_)
        return;
    const practice::DrillRecipe& recipe = *lastRecipe_;
    const std::pair<const char*, std::string> values[] = {
        {"kind", std::string(practice::NameOf(recipe.kind))},
        {"lesson", std::to_string(recipe.lesson)},
        {"set", std::string(practice::NameOf(recipe.groupCharacters))},
        {"weak", recipe.weak},
        {"text", recipe.typed},
        {"length", std::to_string(recipe.length.characters)},
        {"minutes100", std::to_string(static_cast<int>(std::lround(recipe.length.minutes * 100)))},
        {"wpm", std::to_string(static_cast<int>(std::lround(recipe.length.wpm)))},
        {"seed", std::to_string(recipe.seed)},
    };
    for (const auto& [key, value] : values) {
        if (const std::error_code error = settingsFile_->WriteString("practice", key, value)) {
            Application::ShowError("Unable to write to " + settingsFile_->Path() + " (" +
                                   error.message() + ")");
            return;
        }
    }
}

} // namespace ui
