// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "cli/SessionsCommand.h"

#include "cli/InputFile.h"
#include "cli/Output.h"
#include "cli/Report.h"
#include "files/UserDirectories.h"
#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "log/KeyingLog.h"
#include "sessions/Export.h"
#include "sessions/Library.h"
#include "sessions/LocalTime.h"
#include "sessions/SessionClosing.h"
#include "summary/FigureColumns.h"
#include "summary/SessionSummarizer.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sys/stat.h>

namespace cli {

namespace {

// The figure keys in the order a fist's figures are shown.
std::vector<fist::Figure> FigureColumns() {
    // Built from an empty Analysis only for each figure's key, label and spread key, in display
    // order; Show fills in the values from the stored figures.
    return fist::FigureTable(fist::Analysis{});
}

// Rounds to the nearest second, then writes minutes:seconds with no hour field: 59,500 ms gives
// 1:00, and 3,725,000 ms gives 62:05.
std::string Duration(std::int64_t ms) {
    const std::int64_t seconds = (ms + 500) / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

// An absent value gives an empty string, so its cell or line stays blank. Otherwise the value is
// printed with the given decimals: 80 with 1 gives "80.0".
std::string Fixed(const std::optional<double>& value, int decimals) {
    if (!value)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

// Midnight starting the local date "YYYY-MM-DD", in UTC ms; nullopt when it
// is not such a date.
std::optional<std::int64_t> LocalMidnightUtcMs(const std::string& date) {
    std::tm parts{};
    int year = 0, month = 0, day = 0;
    char extra = 0;
    // The %c catches anything after the day; sscanf then returns 4 and the date is refused, so
    // "2026-12-31x" fails.
    if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &extra) != 3 || month < 1 ||
        month > 12 || day < 1 || day > 31)
        return std::nullopt;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    // A tm_isdst of -1 lets mktime decide whether daylight saving time holds at that midnight.
    parts.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&parts);
    // mktime moves an impossible day into the next month, so a changed tm_mday marks it:
    // 2026-02-30 becomes March 2 and is refused.
    if (seconds == -1 || parts.tm_mday != day)
        return std::nullopt;
    return static_cast<std::int64_t>(seconds) * 1000;
}

nlohmann::json ParsedOrNull(const std::string& json) {
    // An empty text gives JSON null. Bad JSON gives a discarded value instead of an exception,
    // since exceptions are off. Neither is an object, so the callers' is_object checks skip both.
    return json.empty() ? nlohmann::json() : nlohmann::json::parse(json, nullptr, false);
}

int List(sessions::Library& library, const sessions::ListFilter& filter, bool json, bool csv) {
    if (json || csv) {
        const std::vector<sessions::ExportedSession> exported =
            sessions::SessionsToExport(library, filter);
        std::cout << (json ? sessions::SessionsJson(exported)
                           : sessions::SessionsCsv(exported, summary::FigureColumns()));
        return FinishOutput(0);
    }
    // The plain table shows only these columns; JSON and CSV carry every figure.
    std::printf("%6s  %-16s  %8s  %-10s  %6s  %8s  %s\n", "id", "started", "length", "kind", "WPM",
                "accuracy", "state");
    for (const sessions::SessionSummary& s : library.List(filter)) {
        // A session without an accuracy leaves the cell blank rather than showing " %".
        const std::string accuracy = s.accuracyPct ? Fixed(s.accuracyPct, 1) + " %" : "";
        std::printf("%6lld  %-16s  %8s  %-10s  %6s  %8s  %s\n", static_cast<long long>(s.id),
                    sessions::LocalTimeText(s.startedUtcMs, s.utcOffsetS).c_str(),
                    Duration(s.lengthMs).c_str(), std::string(sessions::NameOf(s.kind)).c_str(),
                    Fixed(s.wpm, 1).c_str(), accuracy.c_str(),
                    std::string(sessions::NameOf(s.state)).c_str());
    }
    // The table goes through C stdio, not std::cout. It is flushed here so that a failed write
    // shows in ferror(stdout), which FinishOutput checks.
    std::fflush(stdout);
    return FinishOutput(0);
}

// How a keyer's paddles were worked: "iambic-b, 80.0 % of the marks in a
// squeeze; of 2 releases 0.0 % early, 50.0 % late".
std::string PaddlesText(const nlohmann::json& paddles) {
    // A field that is missing or not a number reads as nullopt, which Fixed turns into an empty
    // string.
    auto number = [&](const char* name) {
        return paddles.contains(name) && paddles[name].is_number()
                   ? std::optional<double>(paddles[name].get<double>())
                   : std::nullopt;
    };
    std::string text = paddles.contains("keyer") && paddles["keyer"].is_string()
                           ? paddles["keyer"].get<std::string>()
                           : "keyer";
    text += ", " + Fixed(number("squeezed_pct"), 1) + " % of the marks in a squeeze";
    const std::optional<double> releases = number("releases");
    // A missing release count is shown as "?"; a present count is cut to a whole number.
    text += "; of " + (releases ? std::to_string(static_cast<long long>(*releases)) : "?") +
            " releases " + Fixed(number("early_release_pct"), 1) + " % early, " +
            Fixed(number("late_release_pct"), 1) + " % late";
    return text;
}

int Show(sessions::Library& library, std::int64_t id, bool log, bool json) {
    const std::optional<sessions::SessionDetail> detail = library.Find(id);
    if (!detail)
        return Fail(1, "there is no session " + std::to_string(id) + " in " + library.Path());
    // --log is tested before --json, so with both the log is printed.
    if (log) {
        std::cout << keylog::LogText(library.KeyChangesOf(id));
        return FinishOutput(0);
    }
    if (json) {
        std::cout << sessions::SessionJson(*detail);
        return FinishOutput(0);
    }
    const sessions::SessionSummary& s = detail->summary;
    // Each stored JSON text may be empty or unreadable. Such a value is skipped piece by piece
    // below rather than failing the show.
    const nlohmann::json figures = ParsedOrNull(detail->figuresJson);
    std::string out;
    out += LabelledLine("Session", std::to_string(s.id) + " (" +
                                       std::string(sessions::NameOf(s.kind)) + ", " +
                                       std::string(sessions::NameOf(s.state)) + ")");
    out += LabelledLine("Started", sessions::LocalTimeWithOffset(s.startedUtcMs, s.utcOffsetS));
    out += LabelledLine("Length",
                        Duration(s.lengthMs) + " (" + std::to_string(s.changes) + " key changes)");
    if (!s.source.empty())
        out += LabelledLine("Key", s.source + (s.port.empty() ? "" : " on " + s.port));
    if (!s.title.empty())
        out += LabelledLine("File", s.title);
    // Each figure is a copy, so setting its value and spread changes only this line. A figure that
    // the stored object lacks, or holds as a non-number, is left out.
    for (fist::Figure figure : FigureColumns()) {
        if (!figures.is_object() || !figures.contains(figure.key) ||
            !figures[figure.key].is_number())
            continue;
        figure.value = figures[figure.key].get<double>();
        if (!figure.spreadKey.empty() && figures.contains(figure.spreadKey) &&
            figures[figure.spreadKey].is_number())
            figure.spread = figures[figure.spreadKey].get<double>();
        out += LabelledLine(figure.label, figure.ValueText());
    }
    if (figures.is_object() && figures.contains("paddles") && figures["paddles"].is_object())
        out += LabelledLine("Paddles", PaddlesText(figures["paddles"]));
    const nlohmann::json drill = ParsedOrNull(detail->drillJson);
    if (drill.is_object() && drill.contains("target") && drill["target"].is_string())
        out += LabelledLine("Drill", drill["target"].get<std::string>());
    if (s.accuracyPct)
        out += LabelledLine("Accuracy", Fixed(s.accuracyPct, 1) + " %");
    const nlohmann::json score = ParsedOrNull(detail->scoreJson);
    // The causes of a stored score's errors follow, indented two spaces under the figures, as the
    // score report prints them.
    if (score.is_object() && score.contains("errors") && score["errors"].is_array())
        for (const nlohmann::json& error : score["errors"])
            if (error.is_object() && error.contains("cause") && error["cause"].is_string())
                out += "  " + error["cause"].get<std::string>() + "\n";
    std::cout << out;
    return FinishOutput(0);
}

int Import(sessions::Library& library, const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        const std::optional<std::string> text = ReadToolInput(file);
        if (!text) {
            // A file that cannot be read sets the status but does not stop the other files from
            // being imported.
            status = kUnreadableInput;
            continue;
        }
        // Dated by the file's time: when it was keyed, as near as is known.
        std::int64_t startedUtcMs = sessions::NowUtcMs();
        struct stat status {};
        // Standard input, and a file that stat cannot read, keep the current time. Otherwise the
        // modification time is used in ms: 1000 s and 250,000,000 ns give 1,000,250.
        if (file != "-" && ::stat(file.c_str(), &status) == 0)
            startedUtcMs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 +
                           status.st_mtim.tv_nsec / 1'000'000;
        // The session's title is the file name without its folders, and its offset from UTC is
        // taken at the moment it started.
        const std::int64_t id =
            library.Import(*text, std::filesystem::path(file).filename().string(), startedUtcMs,
                           sessions::LocalOffsetS(startedUtcMs), summary::Summarize);
        std::cout << "imported " << file << " as session " << id << '\n';
    }
    return FinishOutput(status);
}

} // namespace

void AddSessionsOptions(CLI::App& command, SessionsRequest& request) {
    CLI::App* sessions = &command;
    sessions->add_option("--library", request.library,
                         "The library's file (default: sessions.sqlite in the data folder)");
    auto* json = sessions->add_flag("--json", request.json, "One JSON array, with the figures");
    sessions->add_flag("--csv", request.csv, "CSV, one row a session, with the figures")
        ->excludes(json);
    sessions->add_option("--since", request.since, "Sessions started on or after YYYY-MM-DD");
    sessions->add_option("--kind", request.kind, "recording, practice or imported");
    // Options the sessions command does not know pass up to the command above it.
    sessions->fallthrough();

    auto* show = sessions->add_subcommand("show", "One session's figures, or its keying log");
    show->add_option("ID", request.id, "The session's number")->required();
    show->add_flag("--log", request.log, "Its keying log instead, as it was recorded");
    // Each callback runs only when its subcommand was parsed, and marks which action RunSessions
    // takes; with neither marked, the sessions are listed.
    show->callback([&request] { request.show = true; });
    // An option that show does not know, such as --library or --json, passes to the sessions
    // command, so it may follow the subcommand.
    show->fallthrough();

    // Not named "import": clang-format takes that for a C++20 module import.
    auto* adding = sessions->add_subcommand("import", "Add keying logs as imported sessions");
    adding->add_option("FILE", request.files, "Keying logs, dated by the file's time")->required();
    adding->callback([&request] { request.import = true; });
    adding->fallthrough();
}

int RunSessions(const SessionsRequest& request) {
    sessions::ListFilter filter;
    // Both filters are checked before the library is opened, so a usage error never touches the
    // file.
    if (!request.kind.empty()) {
        filter.kind = sessions::SessionKindNamed(request.kind);
        if (!filter.kind)
            return Fail(2,
                        "--kind " + request.kind + " is not one of recording, practice, imported");
    }
    if (!request.since.empty()) {
        filter.sinceUtcMs = LocalMidnightUtcMs(request.since);
        if (!filter.sinceUtcMs)
            return Fail(2, "--since " + request.since + " is not a date like 2026-12-31");
    }
    // An empty --library means the file named kLibraryFileName in the data directory.
    const std::string path = request.library.empty()
                                 ? files::DataDirectory() + sessions::kLibraryFileName
                                 : request.library;
    std::unique_ptr<sessions::Library> library;
    try {
        // An import writes the library as the program's journal does, and
        // may make it; a list or a show only reads it as it is.
        if (request.import) {
            // OpenAsOwner fills aside with the name a library it could not read was kept under;
            // empty means nothing was set aside. Only a warning is printed, and the import goes
            // on.
            std::string aside;
            library = sessions::Library::OpenAsOwner(path, &aside);
            if (!aside.empty())
                std::cerr << "tappolog: " << path << " could not be read: it was kept as " << aside
                          << " and a new library was made\n";
        } else {
            library = sessions::Library::OpenToRead(path);
        }
    } catch (const std::exception& error) {
        return Fail(2, "cannot open the session library " + path + ": " + error.what());
    }
    // Opening and using the library have separate try blocks, so the message says which step
    // failed; either way the status is 2.
    try {
        // show is tested before import, and with neither the sessions are listed.
        if (request.show)
            return Show(*library, request.id, request.log, request.json);
        if (request.import)
            return Import(*library, request.files);
        return List(*library, filter, request.json, request.csv);
    } catch (const std::exception& error) {
        return Fail(2, "the session library " + path + ": " + error.what());
    }
}

} // namespace cli
