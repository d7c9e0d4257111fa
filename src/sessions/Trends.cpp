// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Trends.h"

#include "sessions/FilterSql.h"

namespace sessions {

namespace {

// Each trend figure with the key the analysis stored it under. The analysis
// writes 0 for what it could not measure (no word spaces in one word): none
// of these is ever 0 when measured.
struct TrendFigure {
    const char* key;
    std::optional<double> TrendPoint::*field;
};

constexpr TrendFigure kStoredFigures[] = {
    {"farnsworth_wpm", &TrendPoint::farnsworthWpm},
    {"dah_dit_ratio", &TrendPoint::dahDitRatio},
    {"weight_pct", &TrendPoint::weightPct},
    {"element_space_units", &TrendPoint::elementSpaceUnits},
    {"char_space_units", &TrendPoint::charSpaceUnits},
    {"word_space_units", &TrendPoint::wordSpaceUnits},
};

constexpr int kFirstFigureColumn = 6;

std::string TrendsSql(const ListFilter& filter) {
    std::string sql = "SELECT id, started_utc_ms, utc_offset_s, kind, wpm, accuracy_pct";
    for (const TrendFigure& figure : kStoredFigures)
        sql += std::string(", CASE WHEN json_valid(figures) THEN "
                           "nullif(json_extract(figures, '$.") +
               figure.key + "'), 0) END";
    return sql + " FROM sessions WHERE 1" + FilterCondition(filter) +
           " ORDER BY started_utc_ms, id";
}

// Days from 1970-01-01 (a Thursday) back to the Monday of its week.
constexpr std::int64_t kThursdayToMonday = 3;

} // namespace

std::vector<TrendPoint> Trends(Connection& connection, const ListFilter& filter) {
    Statement query(connection, TrendsSql(filter));
    BindFilter(query, filter);
    std::vector<TrendPoint> points;
    while (query.Step()) {
        TrendPoint point;
        point.id = query.Integer(0);
        point.startedUtcMs = query.Integer(1);
        point.utcOffsetS = static_cast<std::int32_t>(query.Integer(2));
        point.kind = SessionKindNamed(query.Text(3)).value_or(SessionKind::Recording);
        point.wpm = query.OptionalReal(4);
        point.accuracyPct = query.OptionalReal(5);
        int column = kFirstFigureColumn;
        for (const TrendFigure& figure : kStoredFigures)
            point.*figure.field = query.OptionalReal(column++);
        points.push_back(point);
    }
    return points;
}

std::vector<CharacterWeek> CharacterWeeks(Connection& connection, const ListFilter& filter) {
    // The local day, floored (not truncated) so that days before 1970 fall
    // in the right week too; then back to the week's Monday.
    const std::string localDay =
        "((s.started_utc_ms + s.utc_offset_s * 1000) - "
        "(((s.started_utc_ms + s.utc_offset_s * 1000) % 86400000) + 86400000) % 86400000) "
        "/ 86400000";
    const std::string shifted = "(" + localDay + " + " + std::to_string(kThursdayToMonday) + ")";
    const std::string week =
        shifted + " - ((" + shifted + " % 7) + 7) % 7 - " + std::to_string(kThursdayToMonday);
    Statement query(
        connection,
        "SELECT " + week +
            " AS week, c.character, sum(c.count), "
            "sum(c.count * c.mean_error_units) / sum(c.count), "
            "CAST(sum(c.right) AS REAL) / sum(CASE WHEN c.right IS NOT NULL THEN c.count END) "
            "FROM character_results c JOIN sessions s ON s.id = c.session_id WHERE c.count > 0" +
            FilterCondition(filter, "s.") +
            " GROUP BY week, c.character ORDER BY week, c.character");
    BindFilter(query, filter);
    std::vector<CharacterWeek> weeks;
    while (query.Step())
        weeks.push_back({query.Integer(0), query.Text(1), query.Integer(2), query.Real(3),
                         query.OptionalReal(4)});
    return weeks;
}

} // namespace sessions
