// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// Makes the README's screenshots from the program's own windows: the main
// window holding a recorded-style log (a hand with some jitter, drift and
// bounce keying a contact), and the analysis window on that log.
//
// Usage: make_screenshots FOLDER
#include "WindowBench.h"
#include "support/HandModel.h"

#include "analysisview/AnalysisWindow.h"
#include "analysisview/KeyChart.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdio>

namespace {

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
    testing_support::Random random(0x5eed);
    const testing_support::KeyedLog keyed = testing_support::KeyByHand(
        "CQ CQ DE DL1ABC DL1ABC K <BT> GM OM TNX FER CALL UR RST 579 579 NAME ANNA QTH BONN "
        "HW CPY? <AR> K",
        hand, random);

    ui::MainWindow& window = bench.Window();
    window.logText->setPlainText(QString::fromStdString(keyed.log));
    window.show();
    bool saved = Save(window, folder + "/main-window.png");

    window.ShowAnalysis();
    analysisview::AnalysisWindow& analysis = *window.Analysis();
    analysis.resize(1000, 700);
    if (!QTest::qWaitFor([&] { return analysis.Analyses() > 0; }, 5000)) {
        std::fprintf(stderr, "the analysis did not come\n");
        return 1;
    }
    analysis.keyChart->SetView(0, 12000);
    for (int page = 0; page < analysis.pages->count(); ++page) {
        analysis.pages->setCurrentIndex(page);
        const std::string name = analysis.pages->tabText(page).remove('&').toLower().toStdString();
        saved = Save(analysis, folder + "/analysis-" + name + ".png") && saved;
    }
    return saved ? 0 : 1;
}
