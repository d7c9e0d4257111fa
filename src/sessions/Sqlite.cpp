// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "sessions/Sqlite.h"

#include <sqlite3.h>

namespace sessions {

namespace {

// Another copy of the program may hold the write lock for its one
// transaction a second: wait that long and more before giving up.
constexpr int kBusyTimeoutMs = 5000;

// Takes the connection's own message when there is a handle, and falls back to SQLite's generic
// text for the code.
[[noreturn]] void Fail(sqlite3* db, int code) {
    throw DatabaseError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

} // namespace

DatabaseError::DatabaseError(int code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

bool DatabaseError::Damaged() const {
    // With extended result codes on (see the constructor), the low byte holds the primary code.
    // For example, SQLITE_IOERR_WRITE masks to SQLITE_IOERR.
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool DatabaseError::CannotWrite() const {
    const int primary = code_ & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN ||
           primary == SQLITE_IOERR || primary == SQLITE_PERM;
}

Connection::Connection(const std::string& path, OpenMode mode) {
    // Serialized mode: SQLite locks around each call, so the connection may be used from more than
    // one thread.
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
    case OpenMode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    }
    // SQLite may allocate a handle even when opening fails. Its message is read first, then the
    // handle is closed; closing a null handle does nothing.
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError(code, message);
    }
    // Errors then carry extended codes, which is why Damaged and CannotWrite mask to the low byte.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

Connection::~Connection() {
    // close_v2 defers the close until any unfinalized statements are finalized, rather than
    // failing.
    sqlite3_close_v2(db_);
}

void Connection::Execute(const std::string& sql) {
    char* message = nullptr;
    // Runs every statement in the text in turn. SQLite allocates the error message, so it is freed
    // with sqlite3_free.
    const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw DatabaseError(code, text);
    }
}

std::int64_t Connection::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::Changes() const {
    return sqlite3_changes(db_);
}

Statement::Statement(Connection& connection, std::string_view sql) : connection_(connection) {
    // The length is passed, so the view need not end with a null character.
    const int code = sqlite3_prepare_v2(connection.Handle(), sql.data(),
                                        static_cast<int>(sql.size()), &statement_, nullptr);
    if (code != SQLITE_OK)
        Fail(connection.Handle(), code);
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the viewed text may go away after
    // Bind.
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
    sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(statement_, index);
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<double>& value) {
    return value ? Bind(index, *value) : BindNull(index);
}

bool Statement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // The code and message are taken before the reset. The reset then readies the statement to run
    // again after the exception.
    const int failure = sqlite3_extended_errcode(connection_.Handle());
    const std::string message = sqlite3_errmsg(connection_.Handle());
    sqlite3_reset(statement_);
    throw DatabaseError(failure, message);
}

void Statement::Run() {
    while (Step()) {
    }
    // Rows are discarded. The reset clears the bindings, so the next run starts with every
    // parameter NULL.
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::optional<double> Statement::OptionalReal(int column) const {
    if (IsNull(column))
        return std::nullopt;
    return Real(column);
}

std::string Statement::Text(int column) const {
    // A NULL column gives a null pointer and so an empty string. column_bytes is read after
    // column_text, so it counts the UTF-8 bytes returned.
    const auto* text = sqlite3_column_text(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
}

std::string Statement::Blob(int column) const {
    // A zero-length blob also comes back as a null pointer, so it gives an empty string as well.
    const void* bytes = sqlite3_column_blob(statement_, column);
    return bytes ? std::string(static_cast<const char*>(bytes),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                 : std::string();
}

Transaction::Transaction(Connection& connection, bool immediate) : connection_(connection) {
    // IMMEDIATE takes the write lock at the start, so any wait under the busy timeout happens here
    // rather than at the first write.
    connection_.Execute(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (open_) {
        try {
            connection_.Execute("ROLLBACK");
        } catch (const DatabaseError&) {
            // Nothing left to roll back: a failed statement ended it already.
        }
    }
}

void Transaction::Commit() {
    // open_ is cleared only after COMMIT succeeds. When COMMIT throws, the destructor still rolls
    // back.
    connection_.Execute("COMMIT");
    open_ = false;
}

} // namespace sessions
