// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "historyview/HistoryData.h"

#include <exception>

namespace historyview {

// Any exception from opening the library or from one of the queries replaces the partly filled
// result with an empty one. That result carries only the message, so sessions and charts never
// appear beside an error.
HistoryData LoadHistory(const std::string& libraryPath, const sessions::ListFilter& filter) {
    HistoryData data;
    try {
        auto library = sessions::Library::OpenToRead(libraryPath);
        data.sessions = library->List(filter);
        data.trends = sessions::Trends(library->Database(), filter);
        data.weeks = sessions::CharacterWeeks(library->Database(), filter);
    } catch (const std::exception& error) {
        data = {};
        data.error = error.what();
    }
    return data;
}

} // namespace historyview
