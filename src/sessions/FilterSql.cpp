// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/FilterSql.h"

namespace sessions {

// Each term keeps its own parameter number whether or not the others are present, so BindFilter
// can bind by the same fixed numbers. For example, a filter with only an end time gives " AND
// started_utc_ms < ?3".
std::string FilterCondition(const ListFilter& filter, std::string_view prefix) {
    const std::string table(prefix);
    std::string sql;
    if (filter.kind)
        sql += " AND " + table + "kind = ?1";
    if (filter.sinceUtcMs)
        sql += " AND " + table + "started_utc_ms >= ?2";
    if (filter.untilUtcMs)
        sql += " AND " + table + "started_utc_ms < ?3";
    return sql;
}

void BindFilter(Statement& statement, const ListFilter& filter) {
    // This binds exactly the slots whose terms FilterCondition wrote, so the two functions must
    // test the same fields.
    if (filter.kind)
        statement.Bind(1, NameOf(*filter.kind));
    if (filter.sinceUtcMs)
        statement.Bind(2, *filter.sinceUtcMs);
    if (filter.untilUtcMs)
        statement.Bind(3, *filter.untilUtcMs);
}

} // namespace sessions
