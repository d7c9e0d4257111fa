// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Export.h"

#include "sessions/LocalTime.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>

namespace sessions {

namespace {

// Written without the locale: a window's process may have one that writes
// "1,5", which would split a CSV field.
std::string Number(double value, std::chars_format format, int precision) {
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the start of the buffer up
    // to the end pointer it returns.
    const auto written = std::to_chars(text, text + sizeof text, value, format, precision);
    return std::string(text, written.ptr);
}

std::string Fixed(const std::optional<double>& value, int decimals) {
    // An absent value gives an empty field, which a spreadsheet shows as a blank cell.
    return value ? Number(*value, std::chars_format::fixed, decimals) : "";
}

// As a stream writes a double by default: six significant digits.
std::string Short(double value) {
    // For example, 12.3456789 becomes "12.3457", and 0.0000123 becomes "1.23e-05".
    return Number(value, std::chars_format::general, 6);
}

nlohmann::json ParsedOrNull(const std::string& json) {
    // With no callback and exceptions off, malformed text gives a discarded value instead of
    // throwing. Such a value is not an object, so every CSV figure column for that session stays
    // empty.
    return json.empty() ? nlohmann::json() : nlohmann::json::parse(json, nullptr, false);
}

nlohmann::json Optional(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json SummaryObject(const SessionSummary& session) {
    // nlohmann::json keeps an object's keys sorted, so the output lists them alphabetically, not
    // in the order written here.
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
    // A missing figure is written as null, so every session object has the same keys.
    object["wpm"] = Optional(session.wpm);
    object["accuracy_pct"] = Optional(session.accuracyPct);
    return object;
}

std::string CsvField(const std::string& text) {
    // Only a comma, a double quote or a newline causes quoting. Inside the quotes each quote is
    // doubled, so He said "hi" becomes "He said ""hi""".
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
        // This is one more query per listed session. If a session is gone by the time Find runs,
        // it is still exported, with no figures.
        const std::optional<SessionDetail> detail = library.Find(summary.id);
        sessions.push_back({std::move(summary), detail ? detail->figuresJson : std::string()});
    }
    return sessions;
}

std::string SessionsCsv(const std::vector<ExportedSession>& sessions,
                        const std::vector<FigureColumn>& columns) {
    // Length is given in seconds. wpm is not among these columns; it can be added as a figure
    // column only if the figures hold it.
    std::string csv = "id,kind,state,started,length_s,changes,source,port,title,accuracy_pct";
    for (const FigureColumn& column : columns)
        csv += ',' + column.heading;
    csv += '\n';
    for (const ExportedSession& session : sessions) {
        const SessionSummary& s = session.summary;
        csv += std::to_string(s.id) + ',' + std::string(NameOf(s.kind)) + ',' +
               std::string(NameOf(s.state)) + ',' +
               LocalTimeWithOffset(s.startedUtcMs, s.utcOffsetS) + ',' +
               Fixed(static_cast<double>(s.lengthMs) / 1000.0, 1) + ',' +
               std::to_string(s.changes) + ',' + CsvField(s.source) + ',' + CsvField(s.port) + ',' +
               CsvField(s.title) + ',' + Fixed(s.accuracyPct, 2);
        // The figures are parsed once per row and then shared by every column.
        const nlohmann::json figures = ParsedOrNull(session.figuresJson);
        for (const FigureColumn& column : columns) {
            csv += ',';
            // Empty where the session keeps no such figure (a keyer's
            // paddles in a straight key's session).
            const nlohmann::json* within = &figures;
            // A column that names an object looks inside it. contains() is checked first, so the
            // const operator[] only reaches a key that exists.
            if (!column.object.empty())
                within = figures.is_object() && figures.contains(column.object)
                             ? &figures[column.object]
                             : nullptr;
            // Only numbers are written. A string, boolean, array or object under the key leaves
            // the field empty, just like a missing key.
            if (within && within->is_object() && within->contains(column.key) &&
                (*within)[column.key].is_number())
                csv += Short((*within)[column.key].get<double>());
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
    // dump(2) indents by two spaces, and the output ends with a newline.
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
