// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

// What the session library costs as it grows: libraries of 10^2, 10^3 and
// 2,000 sessions of 5,000 key changes each (10^7 changes at the largest),
// keyed by the hand model. Prints, per size, the time to list every
// session, to gather the trends (speed, ratio, weighting, spacing and
// accuracy of every session, and each character's results week by week),
// to read one session's keying log back, and the file's size per change
// beside the same logs as text files; beside them the baseline, what a user
// without a library does: analyse every log again. Then the key watcher's
// cost per change handed to the journal, and the processor time.
//
// Usage: bench_session_store [FOLDER] (default: a fresh folder in /tmp)
#include "Figures.h"
#include "HandKeyedLog.h"
#include "Percentiles.h"

#include "fist/Analysis.h"
#include "log/KeyingLog.h"
#include "log/TextLog.h"
#include "sessions/Library.h"
#include "sessions/SessionClosing.h"
#include "sessions/SessionJournal.h"
#include "summary/SessionSummarizer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChangesPerSession = 5000;
constexpr int kSizes[] = {100, 1000, 2000};
constexpr std::int64_t kDayMs = 86'400'000;

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

template <class Work> double BestMs(int runs, Work work) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, Ms(Clock::now() - start));
    }
    return best;
}

std::uintmax_t FileBytes(const std::string& path) {
    std::uintmax_t bytes = 0;
    for (const char* suffix : {"", "-wal"}) {
        std::error_code ignored;
        const auto size = std::filesystem::file_size(path + suffix, ignored);
        if (!ignored)
            bytes += size;
    }
    return bytes;
}

// What the history window asks for: every session's figures in time, and
// each character's results by week.
std::size_t GatherTrends(sessions::Library& library) {
    sessions::Statement figures(
        library.Database(),
        "SELECT started_utc_ms, wpm, accuracy_pct, json_extract(figures, '$.farnsworth_wpm'), "
        "json_extract(figures, '$.dah_dit_ratio'), json_extract(figures, '$.weight_pct'), "
        "json_extract(figures, '$.element_space_units'), "
        "json_extract(figures, '$.char_space_units'), "
        "json_extract(figures, '$.word_space_units') FROM sessions ORDER BY started_utc_ms");
    std::size_t rows = 0;
    while (figures.Step())
        ++rows;
    sessions::Statement characters(
        library.Database(),
        "SELECT s.started_utc_ms / 604800000 AS week, c.character, sum(c.count), "
        "sum(c.count * c.mean_error_units) / sum(c.count) FROM character_results c "
        "JOIN sessions s ON s.id = c.session_id GROUP BY week, c.character");
    while (characters.Step())
        ++rows;
    return rows;
}

// The watcher's side of a change: one push onto the journal's queue, timed
// each, in bursts the writer drains between.
void WatcherCost(const std::string& folder) {
    sessions::SessionJournal journal(folder + "/watcher.sqlite", summary::Summarize,
                                     [](const std::string&) {});
    journal.Begin({});
    constexpr int kBursts = 100, kBurst = 1000;
    std::vector<double> ns;
    ns.reserve(kBursts * kBurst);
    std::int64_t time = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kBurst; ++i) {
            time += 60;
            const auto start = Clock::now();
            journal.Record(time, i % 2 == 0);
            ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    journal.End();
    const bool kept = journal.Flush();
    const std::size_t changes = ns.size();
    const bench::Percentiles spread(std::move(ns));
    std::printf("\nkey watcher's cost per change handed to the journal (%zu changes, timed each, "
                "the clock's own cost included):\np50 %.0f ns, p99 %.0f ns, p99.9 %.0f ns, max "
                "%.0f ns; lost %llu; all committed: %s\n",
                changes, spread.At(0.5), spread.At(0.99), spread.At(0.999), spread.Max(),
                static_cast<unsigned long long>(journal.Lost()), kept ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv) {
    const double cpuBefore = ProcessCpuSeconds();
    const std::string folder = argc > 1 ? argv[1]
                                        : (std::filesystem::temp_directory_path() /
                                           ("tappolog-bench-store-" + std::to_string(::getpid())))
                                              .string();
    std::filesystem::create_directories(folder);

    // One keying every session holds: 5,000 changes.
    const std::string log = bench::HandKeyedSession(0x73746f72, kChangesPerSession);
    const std::size_t textBytesPerSession = log.size();

    std::printf("%9s | %11s | %8s | %10s | %11s | %12s | %12s | %14s\n", "sessions", "changes",
                "list ms", "trends ms", "one log ms", "bytes/change", "text b/change",
                "re-analyse ms");
    std::printf("----------+-------------+----------+------------+-------------+--------------+--"
                "------------+---------------\n");
    const std::string path = folder + "/sessions.sqlite";
    std::filesystem::remove(path);
    auto library = sessions::Library::OpenAsOwner(path);
    int made = 0;
    for (int size : kSizes) {
        // One session a day, back from now.
        for (; made < size; ++made)
            library->Import(log, "bench.log", sessions::NowUtcMs() - made * kDayMs, 0,
                            summary::Summarize);
        library->Database().Execute("PRAGMA wal_checkpoint(TRUNCATE)");
        const double listMs = BestMs(5, [&] { (void)library->List(); });
        const double trendsMs = BestMs(5, [&] { (void)GatherTrends(*library); });
        const std::int64_t someId = library->List().back().id;
        const double logMs =
            BestMs(5, [&] { (void)keylog::LogText(library->KeyChangesOf(someId)); });
        const double changes = static_cast<double>(size) * kChangesPerSession;
        // The baseline: every log analysed again, as a folder of saved logs needs.
        double reanalyseMs = 0;
        {
            const keylog::TextLog lines(log);
            const auto start = Clock::now();
            (void)fist::Analyze(lines);
            reanalyseMs = Ms(Clock::now() - start) * size;
        }
        std::printf("%9d | %11.0f | %8.2f | %10.2f | %11.2f | %12.2f | %12.2f | %14.0f\n", size,
                    changes, listMs, trendsMs, logMs,
                    static_cast<double>(FileBytes(path)) / changes,
                    static_cast<double>(textBytesPerSession) / kChangesPerSession, reanalyseMs);
    }
    library.reset();
    WatcherCost(folder);
    std::printf("\nprocessor time of the whole run: %.1f s\n", ProcessCpuSeconds() - cpuBefore);
    if (argc < 2)
        std::filesystem::remove_all(folder);
    return 0;
}
