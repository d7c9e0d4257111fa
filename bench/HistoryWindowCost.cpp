// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// The history window against a large library: 2,000 sessions of 5,000 key
// changes each (10^7 changes), keyed by the hand model. Prints the time
// from opening the window to the list, trends and character map in place
// (the load runs beside the GUI thread), to its first paint, a reload, and
// a repaint of the speed trend.
//
// bench_history_window [sessions]   (default 2000)
#include "HandKeyedLog.h"
#include "WindowBench.h"

#include "historyview/HistoryWindow.h"
#include "historyview/SessionTable.h"
#include "historyview/TrendChart.h"
#include "sessions/Library.h"
#include "summary/SessionSummarizer.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady-clock duration to fractional milliseconds, so sub-millisecond times survive
// for the "%.2f" repaint figure.
double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoi return 0, which imports no sessions.
    const int sessionCount = argc > 1 ? std::atoi(argv[1]) : 2000;
    WindowBench bench(argc, argv);
    // The process id in the file name keeps two runs at once from sharing one database.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("tappolog-bench-history-" + std::to_string(::getpid()) + ".sqlite"))
                                 .string();

    // One fixed-seed log of 5,000 changes, imported once per session, so every run times the same
    // library.
    const std::string log = bench::HandKeyedSession(0x68697374, 5000);
    {
        // The library handle ends with this block, before the clock starts, so import time stays
        // out of every figure.
        auto library = sessions::Library::OpenAsOwner(path);
        // Each session is stamped one day before the previous one: session 0 at now, session 2 at
        // now minus 172,800,000 ms.
        for (int session = 0; session < sessionCount; ++session)
            library->Import(log, "bench.log", sessions::NowUtcMs() - session * 86'400'000LL, 0,
                            summary::Summarize);
    }

    // Taken before the window is built, so construction counts toward the load time.
    const auto opened = Clock::now();
    historyview::HistoryWindow history(
        path, [](const std::string&) { return false; },
        [](const std::string&) { return std::optional<std::string>(); });
    history.resize(1000, 700);
    history.show();
    int loads = 0;
    QObject::connect(&history, &historyview::HistoryWindow::Loaded, [&] { ++loads; });
    // qWaitFor keeps processing events while it waits, which is what lets the Loaded signal
    // arrive; after 60 s it gives up.
    if (!QTest::qWaitFor([&] { return loads > 0; }, 60'000)) {
        std::fprintf(stderr, "the history did not load\n");
        return 1;
    }
    const double loadedMs = Ms(Clock::now() - opened);
    QImage canvas(history.size(), QImage::Format_ARGB32);
    const auto paintStart = Clock::now();
    history.render(&canvas);
    // The render is timed alone and the load time is added to it.
    const double firstPaintMs = Ms(Clock::now() - paintStart) + loadedMs;

    const auto reloadStart = Clock::now();
    history.Refresh();
    // A second Loaded signal marks the end of the reload.
    if (!QTest::qWaitFor([&] { return loads > 1; }, 60'000))
        return 1;
    const double reloadMs = Ms(Clock::now() - reloadStart);

    historyview::TrendChart& speed = *history.trendCharts.front();
    // At least 800x300, so a chart that is still small is timed at a fixed size.
    QImage chart(speed.size().expandedTo(QSize(800, 300)), QImage::Format_ARGB32);
    // Starts high so the first run always sets the minimum; the best of five runs is reported.
    double repaintMs = 1e300;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        speed.render(&chart);
        repaintMs = std::min(repaintMs, Ms(Clock::now() - start));
    }

    std::printf("history window, %d sessions of 5,000 key changes (%d rows listed)\n", sessionCount,
                history.table->rowCount());
    std::printf("open to list, trends and character map in place: %.1f ms\n", loadedMs);
    std::printf("open to first paint:                             %.1f ms\n", firstPaintMs);
    std::printf("reload (Refresh):                                %.1f ms\n", reloadMs);
    std::printf("repaint of the speed trend (best of 5):          %.2f ms\n", repaintMs);
    // SQLite leaves -wal and -shm files next to the database; all three are removed.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    return 0;
}
