// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "ui/PracticeSession.h"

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
#include "ui/TextBoxLines.h"
#include "ui/WindowBase.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>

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

// From the last sessions when there are any; otherwise from the box.
std::string WeakestCharacters(const std::string& library, const std::string& log) {
    std::vector<std::string> weakest;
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

} // namespace

PracticeSession::PracticeSession(const Parts& parts)
    : QObject(&parts.window), window_(parts.window), box_(parts.box), target_(parts.target),
      messages_(parts.messages), libraryPath_(parts.libraryPath), recording_(parts.recording),
      play_(parts.play) {
    drillLookup_ = new background::BackgroundTask(this);
    liveScoring_ = new practiceview::LiveScoring(this);
    connect(liveScoring_, &practiceview::LiveScoring::Scored, this,
            [this](std::shared_ptr<const practiceview::ScoredAttempt> scored) {
                Application::Guarded([&] { ShowScored(std::move(scored)); });
            });
    liveTimer_ = new QTimer(this);
    liveTimer_->setInterval(kLiveScoreIntervalMs);
    connect(liveTimer_, &QTimer::timeout, this, [this] { ScoreLive(); });
    connect(box_.document(), &QTextDocument::contentsChanged, this,
            &PracticeSession::AttemptChanged);
}

void PracticeSession::NewDrill() {
    // The characters this sender keys worst are looked up beside the GUI
    // thread (the library is on disk); the dialog opens when they are in.
    if (drillLookup_->Busy())
        return;
    drillLookup_->Start([this, log = box_.toPlainText().toStdString(),
                         library = libraryPath_](const background::TaskContext&) {
        const std::string weakest = WeakestCharacters(library, log);
        return background::BackgroundTask::Delivery(
            [this, weakest] { Application::Guarded([&] { OpenDrillDialog(weakest); }); });
    });
}

void PracticeSession::OpenDrillDialog(const std::string& weakest) {
    practice::DrillRecipe start = lastRecipe_.value_or(practice::DrillRecipe{});
    start.seed = practiceview::FreshSeed();
    auto* dialog = new practiceview::DrillDialog(start, weakest, &window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        Application::Guarded([&] {
            if (const auto& drill = dialog->Drill())
                Start(*drill);
        });
    });
    dialog->open();
}

void PracticeSession::Again() {
    if (!lastRecipe_) {
        NewDrill();
        return;
    }
    std::string refusal;
    if (const std::optional<practice::Drill> drill = practice::MakeDrill(*lastRecipe_, refusal))
        Start(*drill);
    else
        Application::ShowError("The last drill cannot be made again: " + refusal);
}

void PracticeSession::Start(const practice::Drill& drill) {
    drill_ = drill;
    lastRecipe_ = drill.recipe;
    // A typed text is kept as it keys: one line, as the settings hold it.
    if (drill.recipe.kind == practice::DrillKind::Text)
        lastRecipe_->typed = drill.text;
    settingsChanged_ = true;
    // A drill begun while recording starts its attempt at the next line;
    // otherwise with the first recording, or the whole box until then.
    attemptRecorded_ = recording_();
    attemptFirstLine_ = attemptRecorded_ ? TextBoxLines(box_).Count() : 0;
    attemptChanged_ = false;
    scoreWanted_ = false;
    lastScored_.reset();
    target_.SetTarget(drill.text, AboutDrill(drill.recipe));
    target_.show();
    if (window_.Width() < kDrillWidth || window_.Height() < kDrillHeight)
        window_.SetBounds(window_.Left(), window_.Top(), std::max(window_.Width(), kDrillWidth),
                          std::max(window_.Height(), kDrillHeight));
    liveTimer_->start();
}

void PracticeSession::AttemptRestarts() {
    attemptFirstLine_ = 0;
    attemptRecorded_ = false;
}

void PracticeSession::RecordingEnded() {
    // The attempt ends with the recording: its score shows, if it has lines.
    if (drill_ && TextBoxLines(box_).Count() > attemptFirstLine_)
        ScoreNow();
}

void PracticeSession::RecordingStarted() {
    if (!drill_ || attemptRecorded_)
        return;
    attemptRecorded_ = true;
    attemptFirstLine_ = TextBoxLines(box_).Count();
    attemptChanged_ = true;
}

void PracticeSession::AttemptChanged() {
    if (drill_)
        attemptChanged_ = true;
}

std::string PracticeSession::AttemptText() const {
    const std::string text = box_.toPlainText().toStdString();
    std::size_t at = 0;
    for (int line = 0; line < attemptFirstLine_ && at < text.size(); ++line) {
        const std::size_t end = text.find('\n', at);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(at);
}

void PracticeSession::StartScoring(bool withChart) {
    if (!drill_)
        return;
    if (liveScoring_->Start(drill_->text, AttemptText(), attemptFirstLine_, withChart))
        attemptChanged_ = false;
}

void PracticeSession::ScoreLive() {
    if (attemptChanged_ && !liveScoring_->Busy())
        StartScoring(false);
}

void PracticeSession::ScoreNow() {
    if (!drill_) {
        messages_.Show(&window_, "No drill to score: choose Practice > New Drill first.");
        return;
    }
    scoreWanted_ = true;
    if (!liveScoring_->Busy())
        StartScoring(true);
}

void PracticeSession::ShowScored(std::shared_ptr<const practiceview::ScoredAttempt> scored) {
    // A score of a drill since left is of no use.
    if (!drill_ || scored->target != drill_->text)
        return;
    lastScored_ = scored;
    ++scoresShown_;
    target_.ShowScore(scored->score);
    if (scored->score.marks == 0)
        target_.SetNote(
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

void PracticeSession::ShowScoreWindow(std::shared_ptr<const practiceview::ScoredAttempt> scored) {
    scoreWanted_ = false;
    if (!scoreWindow_) {
        scoreWindow_ = new practiceview::ScoreWindow(&window_);
        connect(scoreWindow_, &practiceview::ScoreWindow::LinesChosen, this,
                [this](int first, int last) { analysisview::SelectLogLines(box_, first, last); });
        connect(scoreWindow_, &practiceview::ScoreWindow::HearTarget, this,
                [this] { Application::Guarded([this] { HearTarget(); }); });
        connect(scoreWindow_, &practiceview::ScoreWindow::HearYours, this,
                [this] { Application::Guarded([this] { HearAttempt(); }); });
    }
    scoreWindow_->Show(std::move(scored));
    scoreWindow_->show();
    scoreWindow_->raise();
}

void PracticeSession::HearTarget() {
    if (!drill_)
        return;
    fist::SynthesisOptions ideal;
    // The sender's measured speed, or the drill's own until there is one.
    ideal.wpm = lastScored_ && lastScored_->score.wpm > 0 ? lastScored_->score.wpm
                                                          : drill_->recipe.length.wpm;
    play_(std::make_unique<keylog::TextLog>(fist::SynthesizeLog(drill_->text, ideal)));
}

void PracticeSession::HearAttempt() {
    if (!lastScored_)
        return;
    play_(std::make_unique<keylog::TextLog>(lastScored_->attempt));
}

settings::PracticeSection PracticeSession::StoredDefaults() {
    const practice::DrillRecipe defaults;
    settings::PracticeSection stored;
    stored.lesson = defaults.lesson;
    stored.length = defaults.length.characters;
    stored.wpm = static_cast<std::int32_t>(defaults.length.wpm);
    return stored;
}

void PracticeSession::Restore(const settings::PracticeSection& stored) {
    const std::optional<practice::DrillKind> named = practice::DrillKindNamed(stored.kind);
    if (!named)
        return;
    practice::DrillRecipe recipe;
    recipe.kind = *named;
    recipe.lesson = stored.lesson;
    recipe.groupCharacters =
        practice::GroupCharactersNamed(stored.set).value_or(practice::GroupCharacters::Both);
    recipe.weak = stored.weak;
    recipe.typed = stored.text;
    recipe.length.characters = stored.length;
    recipe.length.minutes = stored.minutes100 / 100.0;
    recipe.length.wpm = stored.wpm;
    recipe.seed = stored.seed;
    lastRecipe_ = recipe;
}

std::optional<settings::PracticeSection> PracticeSession::ToSave() const {
    if (!settingsChanged_ || !lastRecipe_)
        return std::nullopt;
    const practice::DrillRecipe& recipe = *lastRecipe_;
    settings::PracticeSection stored;
    stored.kind = std::string(practice::NameOf(recipe.kind));
    stored.lesson = recipe.lesson;
    stored.set = std::string(practice::NameOf(recipe.groupCharacters));
    stored.weak = recipe.weak;
    stored.text = recipe.typed;
    stored.length = recipe.length.characters;
    // Minutes in hundredths, as the dialog shows them; 0: by characters.
    stored.minutes100 = static_cast<std::int32_t>(std::lround(recipe.length.minutes * 100));
    stored.wpm = static_cast<std::int32_t>(std::lround(recipe.length.wpm));
    stored.seed = recipe.seed;
    return stored;
}

} // namespace ui
