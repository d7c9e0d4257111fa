// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Makes the README's screenshots from the program's own windows: the main
// window holding a recorded-style log (a hand with some jitter, drift and
// bounce keying a contact), the analysis window on that log, and a drill
// being practised and its score.
//
// Usage: make_screenshots FOLDER
#include "WindowBench.h"
#include "support/HandModel.h"

#include "analysisview/AnalysisWindow.h"
#include "analysisview/KeyChart.h"
#include "historyview/HistoryWindow.h"
#include "historyview/SessionTable.h"
#include "practiceview/DrillDialog.h"
#include "practiceview/ScoreWindow.h"
#include "sessions/Library.h"

#include "summary/SessionSummarizer.h"
#include "ui/KeyMenu.h"
#include "ui/KeyerDialog.h"
#include "ui/PracticeSession.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

// Lets pending events run for 50 ms so the widget is laid out and painted, then grabs it to a PNG.
// On success the path goes to stdout; on failure it reports to stderr and returns false, so
// callers can carry on and fail only at the end.
bool Save(QWidget& widget, const std::string& path) {
    QTest::qWait(50);
    if (!widget.grab().save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

} // namespace

// Every screenshot is made in turn from the same main window. A missing analysis, score or history
// stops the run with 1. Save failures are gathered and give 1 only after all shots are tried.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    WindowBench bench(argc, argv);

    testing_support::Hand hand;
    hand.wpm = 18;
    hand.weightPct = 55;
    hand.dahDitRatio = 3.3;
    hand.jitter = 0.12;
    hand.drift = testing_support::Drift::Wave;
    hand.bounceChance = 0.02;
    // The Random for the showcase log is built from a fixed seed, not from the clock.
    testing_support::Random random(0x5eed);
    const testing_support::KeyedLog keyed = testing_support::KeyByHand(
        "CQ CQ DE DL1ABC DL1ABC K <BT> GM OM TNX FER CALL UR RST 579 579 NAME ANNA QTH BONN "
        "HW CPY? <AR> K",
        hand, random);

    ui::MainWindow& window = bench.Window();
    window.logText->setPlainText(QString::fromStdString(keyed.log));
    window.show();
    // saved gathers every result. Later calls put Save left of &&, so each shot is still taken
    // after a failure, and saved then stays false.
    bool saved = Save(window, folder + "/main-window.png");

    window.ShowAnalysis();
    analysisview::AnalysisWindow& analysis = *window.Analysis();
    analysis.resize(1000, 700);
    // Waits up to 5000 ms for at least one analysis before any page is shot.
    if (!QTest::qWaitFor([&] { return analysis.Analyses() > 0; }, 5000)) {
        std::fprintf(stderr, "the analysis did not come\n");
        return 1;
    }
    // Sets the key chart to the fixed range 0 to 12000, so every page's chart shows the same span.
    analysis.keyChart->SetView(0, 12000);
    for (int page = 0; page < analysis.pages->count(); ++page) {
        analysis.pages->setCurrentIndex(page);
        // The file name comes from the tab label with mnemonic ampersands removed and lowercased.
        // For example, a tab "&Timing" gives analysis-timing.png.
        const std::string name = analysis.pages->tabText(page).remove('&').toLower().toStdString();
        saved = Save(analysis, folder + "/analysis-" + name + ".png") && saved;
    }
    analysis.close();

    // The drill dialog as it opens on a Koch lesson.
    {
        practice::DrillRecipe koch;
        koch.lesson = 5;
        koch.seed = 1;
        koch.length.characters = 50;
        // The dialog lives only in this block, so it is destroyed once its shot is saved.
        practiceview::DrillDialog dialog(koch, "QY");
        dialog.show();
        saved = Save(dialog, folder + "/practice-new-drill.png") && saved;
    }

    // A drill half keyed, with slips: DE left out, then a C keyed as L.
    practice::Drill drill;
    drill.recipe.kind = practice::DrillKind::Text;
    drill.recipe.seed = 7;
    drill.text = "CQ CQ DE DL1ABC DL1ABC K";
    window.Practice().Start(drill);
    // For the drill the hand keys with no drift, no bounces and less jitter.
    hand.drift = testing_support::Drift::None;
    hand.bounceChance = 0;
    hand.jitter = 0.08;
    // Each call keys its whole text from a fresh Random with the same seed and replaces the log.
    // The second call therefore rewrites the log rather than appending to it.
    const auto keyedAs = [&](const char* text) {
        testing_support::Random seeded(0xd1);
        window.logText->setPlainText(
            QString::fromStdString(testing_support::KeyByHand(text, hand, seeded).log));
    };
    const auto awaitScores = [&](int count) {
        return QTest::qWaitFor([&] { return window.Practice().ScoresShown() >= count; }, 5000);
    };
    // Only part of the drill is keyed here, and the shot waits until at least one live score has
    // been shown.
    keyedAs("CQ CQ DL1ABC DL1");
    if (!awaitScores(1)) {
        std::fprintf(stderr, "the live score did not come\n");
        return 1;
    }
    saved = Save(window, folder + "/practice-keying.png") && saved;

    keyedAs("CQ CQ DL1ABC DL1ABL K");
    window.Practice().ScoreNow();
    // Score() is checked for null before isVisible(), because it may not exist yet.
    if (!QTest::qWaitFor(
            [&] { return window.Practice().Score() && window.Practice().Score()->isVisible(); },
            5000)) {
        std::fprintf(stderr, "the score did not come\n");
        return 1;
    }
    window.Practice().Score()->resize(900, 640);
    // Selects the first listed error so the shot shows one picked out.
    window.Practice().Score()->ChooseError(0);
    saved = Save(*window.Practice().Score(), folder + "/practice-score.png") && saved;
    saved = Save(window, folder + "/practice-scored.png") && saved;

    // The history of six weeks of practice: a hand getting faster and
    // steadier, two sessions a week, in a library of its own.
    const std::string library = QDir::temp().filePath("tappolog-screenshots.sqlite").toStdString();
    // Removes any file left by an earlier run, so the history holds only the twelve imports below.
    std::filesystem::remove(library);
    {
        // The owner handle goes out of scope before the history window opens the same file.
        auto sessions = sessions::Library::OpenAsOwner(library);
        const std::int64_t now = sessions::NowUtcMs();
        for (int session = 0; session < 12; ++session) {
            testing_support::Hand learner;
            // Session 0 is 12 wpm, jitter 0.22, ratio 3.6 and weight 57. Session 11 is 19.7,
            // 0.088, 3.05 and 51.5, before any conversion to the fields' types.
            learner.wpm = 12 + session * 0.7;
            learner.jitter = 0.22 - session * 0.012;
            learner.dahDitRatio = 3.6 - session * 0.05;
            learner.weightPct = 57 - session * 0.5;
            testing_support::Random seeded(0x1000 + static_cast<std::uint64_t>(session));
            const std::string log =
                testing_support::KeyByHand("CQ CQ DE DL1ABC K PARIS QTH BONN NAME ANNA 73 TU",
                                           learner, seeded)
                    .log;
            // 3,600,000 ms is one hour, so sessions are 84 hours (3.5 days) apart. Session 0 lands
            // 1008 hours (42 days) before now, and session 11 lands 84 hours before now.
            sessions->Import(log, "lesson.log", now - (12 - session) * 3'600'000LL * 84,
                             sessions::LocalOffsetS(now), summary::Summarize);
        }
    }
    historyview::HistoryWindow history(
        library, [](const std::string&) { return false; },
        [](const std::string&) { return std::optional<std::string>(); });
    history.resize(1000, 700);
    history.show();
    // Twelve rows means every import has loaded.
    if (!QTest::qWaitFor([&] { return history.table->rowCount() == 12; }, 5000)) {
        std::fprintf(stderr, "the history did not load\n");
        return 1;
    }
    saved = Save(history, folder + "/history.png") && saved;
    std::filesystem::remove(library);

    // The Key menu with a paddle chosen, and the keyer's dialog.
    ui::KeyMenu& keys = *window.KeyChoice();
    keys.sourceActions[1]->trigger();
    // Pops the menu 20 pixels in from the main window's top-left corner, mapped to screen
    // coordinates.
    keys.menu->popup(window.mapToGlobal(QPoint(20, 20)));
    saved = Save(*keys.menu, folder + "/key-menu.png") && saved;
    keys.menu->hide();
    keys.OpenKeyerDialog();
    saved = Save(*keys.Dialog(), folder + "/keyer-dialog.png") && saved;
    keys.Dialog()->reject();
    // The exit code is 0 only if every Save succeeded.
    return saved ? 0 : 1;
}
