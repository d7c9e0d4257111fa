// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Export.h"

#include "fist/Analysis.h"
#include "fist/FigureTable.h"
#include "sessions/LocalTime.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

namespace sessions {

namespace {

// The figures of how a keyer's paddles were worked, as the CSV's last columns.
constexpr const char* kPaddleColumns[] = {"squeezed_pct", "early_release_pct", "late_release_pct"};

// The figure keys in the order a fist's figures are shown.
std::vector<fist::Figure> FigureColumns() {
    return fist::FigureTable(fist::Analysis{});
}

// Written without the locale: a window's process may have one that writes
// "1,5", which would split a CSV field.
std::string Number(double value, std::chars_format format, int precision) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value, format, precision);
    return std::string(text, written.ptr);
}

std::string Fixed(const std::optional<double>& value, int decimals) {
    return value ? Number(*value, std::chars_format::fixed, decimals) : "";
}

// As a stream writes a double by default: six significant digits.
std::string Short(double value) {
    return Number(value, std::chars_format::general, 6);
}

nlohmann::json ParsedOrNull(const std::string& json) {
    return json.empty() ? nlohmann::json() : nlohmann::json::parse(json, nullptr, false);
}

nlohmann::json Optional(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json SummaryObject(const SessionSummary& session) {
    nlohmann::json object{
        {"id", session.id},
        {"kind", NameOf(session.kind)},
        {"state", NameOf(session.state)},
        {"started", LocalTimeWithOffset(session.startedUtcMs, session.utcOffsetS)},
        {"started_utc_ms", session.startedUtcMs},
        {"length_ms", session.lengthMs},
        {"changes", session.changes},
        {"source", session.source},
        {"port", session.port},
        {"title", session.title},
    };
    object["wpm"] = Optional(session.wpm);
    object["accuracy_pct"] = Optional(session.accuracyPct);
    return object;
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

std::vector<ExportedSession> SessionsToExport(Library& library, const ListFilter& filter) {
    std::vector<ExportedSession> sessions;
    for (SessionSummary& summary : library.List(filter)) {
        const std::optional<SessionDetail> detail = library.Find(summary.id);
        sessions.push_back({std::move(summary), detail ? detail->figuresJson : std::string()});
    }
    return sessions;
}

std::string SessionsCsv(const std::vector<ExportedSession>& sessions) {
    const std::vector<fist::Figure> columns = FigureColumns();
    std::string csv = "id,kind,state,started,length_s,changes,source,port,title,accuracy_pct";
    for (const fist::Figure& figure : columns) {
        csv += ',' + figure.key;
        if (!figure.spreadKey.empty())
            csv += ',' + figure.spreadKey;
    }
    for (const char* key : kPaddleColumns)
        csv += std::string(",paddles_") + key;
    csv += '\n';
    for (const ExportedSession& session : sessions) {
        const SessionSummary& s = session.summary;
        csv += std::to_string(s.id) + ',' + std::string(NameOf(s.kind)) + ',' +
               std::string(NameOf(s.state)) + ',' +
               LocalTimeWithOffset(s.startedUtcMs, s.utcOffsetS) + ',' +
               Fixed(static_cast<double>(s.lengthMs) / 1000.0, 1) + ',' +
               std::to_string(s.changes) + ',' + CsvField(s.source) + ',' + CsvField(s.port) + ',' +
               CsvField(s.title) + ',' + Fixed(s.accuracyPct, 2);
        const nlohmann::json figures = ParsedOrNull(session.figuresJson);
        for (const fist::Figure& figure : columns) {
            for (const std::string& key : {figure.key, figure.spreadKey}) {
                if (key.empty())
                    continue;
                csv += ',';
                if (figures.is_object() && figures.contains(key) && figures[key].is_number())
                    csv += Short(figures[key].get<double>());
            }
        }
        // A keyer's sessions: how the paddles were worked; empty for others.
        const bool keyed =
            figures.is_object() && figures.contains("paddles") && figures["paddles"].is_object();
        for (const char* key : kPaddleColumns) {
            csv += ',';
            if (keyed && figures["paddles"].contains(key) && figures["paddles"][key].is_number())
                csv += Short(figures["paddles"][key].get<double>());
        }
        csv += '\n';
    }
    return csv;
}

std::string SessionsJson(const std::vector<ExportedSession>& sessions) {
    nlohmann::json array = nlohmann::json::array();
    for (const ExportedSession& session : sessions) {
        nlohmann::json object = SummaryObject(session.summary);
        object["figures"] = ParsedOrNull(session.figuresJson);
        array.push_back(std::move(object));
    }
    return array.dump(2) + '\n';
}

std::string SessionJson(const SessionDetail& detail) {
    nlohmann::json object = SummaryObject(detail.summary);
    object["figures"] = ParsedOrNull(detail.figuresJson);
    object["drill"] = ParsedOrNull(detail.drillJson);
    object["score"] = ParsedOrNull(detail.scoreJson);
    return object.dump(2) + '\n';
}

} // namespace sessions
