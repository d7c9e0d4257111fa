// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The analysis window against a long log: how long from opening it to its
// first paint with the analysis of 10^5 lines, what a repaint of the key
// chart costs with every mark in view and with ten seconds in view, and
// what the open window adds to each key change a recording logs while the
// box holds those lines (latency from the key to its line in the box).
//
// bench_analysis_window [lines]   (default 100000)
#include "Percentiles.h"
#include "WindowBench.h"
#include "support/HandModel.h"
#include "timing/Clock.h"

#include "analysisview/AnalysisWindow.h"
#include "analysisview/KeyChart.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPort = 1;
constexpr int kChanges = 400;
constexpr auto kChangeEvery = std::chrono::milliseconds(25);

double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

// A hand keying a text over and over until the log has this many lines.
std::string LongLog(int lines) {
    testing_support::Hand hand;
    hand.wpm = 20;
    hand.jitter = 0.1;
    hand.drift = testing_support::Drift::Wave;
    testing_support::Random random(0xa11);
    std::string text;
    while (static_cast<int>(text.size()) < lines / 4)
        text += "CQ CQ DE DL1ABC DL1ABC K THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 73 ";
    std::string log = testing_support::KeyByHand(text, hand, random).log;
    std::size_t end = 0;
    for (int i = 0; i < lines && end != std::string::npos; ++i)
        end = log.find('\n', end + 1);
    return end == std::string::npos ? log : log.substr(0, end + 1);
}

double RepaintMs(analysisview::KeyChart& chart, int times) {
    const std::int64_t began = timing::SteadyNowNs();
    for (int i = 0; i < times; ++i)
        chart.repaint();
    return Ms(timing::SteadyNowNs() - began) / times;
}

// Key changes at a steady pace through the fake port; each one's latency
// from the change to its line in the box, measured on the GUI thread.
std::vector<double> KeyChangeLatencies(WindowBench& bench, ui::MainWindow& window) {
    std::vector<std::int64_t> changed(kChanges), logged(kChanges);
    std::atomic<int> made{0};
    int seen = 0;
    int blocks = window.logText->document()->blockCount();
    const auto connection =
        QObject::connect(window.logText->document(), &QTextDocument::contentsChanged, [&] {
            const int now = window.logText->document()->blockCount();
            if (now > blocks && seen < made.load())
                logged[static_cast<std::size_t>(seen++)] = timing::SteadyNowNs();
            blocks = now;
        });
    std::thread driver([&] {
        for (int i = 0; i < kChanges; ++i) {
            std::this_thread::sleep_for(kChangeEvery);
            bench.Serial.AwaitChangesTaken(kPort);
            changed[static_cast<std::size_t>(i)] = timing::SteadyNowNs();
            made.store(i + 1);
            bench.Serial.SetDsr(kPort, i % 2 == 0);
        }
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (seen < kChanges && std::chrono::steady_clock::now() < limit)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    driver.join();
    QObject::disconnect(connection);
    std::vector<double> latencies;
    for (int i = 0; i < seen; ++i)
        latencies.push_back(
            Ms(logged[static_cast<std::size_t>(i)] - changed[static_cast<std::size_t>(i)]));
    return latencies;
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100'000;
    WindowBench bench(argc, argv);
    ui::MainWindow& window = bench.Window();
    window.resize(400, 500);
    window.show();
    window.monitorCheck->setChecked(false);
    window.logText->setPlainText(QString::fromStdString(LongLog(lines)));
    QCoreApplication::processEvents();

    // Recording with the window closed: the reference.
    window.openPortAction->trigger();
    const std::vector<double> closed = KeyChangeLatencies(bench, window);
    window.closePortAction->trigger();

    const std::int64_t opened = timing::SteadyNowNs();
    window.ShowAnalysis();
    analysisview::AnalysisWindow& analysis = *window.Analysis();
    analysis.resize(1000, 700);
    while (analysis.Analyses() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::int64_t analysed = timing::SteadyNowNs();
    analysis.keyChart->repaint();
    const std::int64_t painted = timing::SteadyNowNs();
    std::printf("analysis window on %d lines (%d marks): first paint %.0f ms after opening "
                "(analysis %.0f ms, then the paint %.1f ms)\n",
                lines, analysis.Shown().marks, Ms(painted - opened), Ms(analysed - opened),
                Ms(painted - analysed));
    analysis.keyChart->FitAll();
    const double allMs = RepaintMs(*analysis.keyChart, 20);
    analysis.keyChart->SetView(0, 10'000);
    const double tenSecondsMs = RepaintMs(*analysis.keyChart, 20);
    std::printf("key chart repaint: %.2f ms with all %d marks in view, %.2f ms with 10 s in "
                "view\n",
                allMs, analysis.Shown().marks, tenSecondsMs);

    // Recording with the window open: it analyses the growing log again
    // each time the changes pause for its settling time.
    window.openPortAction->trigger();
    const int analysesBefore = analysis.Analyses();
    const std::vector<double> open = KeyChangeLatencies(bench, window);
    window.closePortAction->trigger();
    std::printf("key change to its line in the box, %d changes every %lld ms, the box holding "
                "%d lines:\n",
                kChanges, static_cast<long long>(kChangeEvery.count()), lines);
    std::printf("  analysis window closed: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
                bench::Percentile(closed, 0.5), bench::Percentile(closed, 0.99),
                bench::Percentile(closed, 1));
    std::printf("  analysis window open:   p50 %.3f ms, p99 %.3f ms, max %.3f ms (%d analyses "
                "meanwhile)\n",
                bench::Percentile(open, 0.5), bench::Percentile(open, 0.99),
                bench::Percentile(open, 1), analysis.Analyses() - analysesBefore);
    return 0;
}
