// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sessions {

// A failure of the database, with SQLite's code and message.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const std::string& message);
    int Code() const { return code_; }
    // The file is not a database, or its content is damaged.
    bool Damaged() const;
    // The disk is full, or the file or its folder cannot be written.
    bool CannotWrite() const;

private:
    int code_;
};

// How a connection may use its file.
enum class OpenMode {
    Create,    // read and write, the file made when missing
    ReadWrite, // read and write a file that is there
    ReadOnly,  // read a file that is there, never write it
};

// One connection to a database file, closed with the object.
class Connection {
public:
    // Opens the file; throws DatabaseError.
    explicit Connection(const std::string& path, OpenMode mode = OpenMode::Create);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs statements that return no rows; throws DatabaseError.
    void Execute(const std::string& sql);
    std::int64_t LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement: bind by position (from 1), step, read columns (from
// 0), reset to run it again.
class Statement {
public:
    Statement(Connection& connection, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& BindNull(int index);
    Statement& Bind(int index, const std::optional<double>& value);
    // A row (true) or the end (false); throws DatabaseError.
    bool Step();
    // Steps to the end of a statement that returns no rows.
    void Run();
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    std::optional<double> OptionalReal(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;

private:
    Connection& connection_;
    sqlite3_stmt* statement_ = nullptr;
};

// A transaction: committed by Commit(), rolled back when left without.
class Transaction {
public:
    explicit Transaction(Connection& connection, bool immediate = true);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Connection& connection_;
    bool open_ = true;
};

} // namespace sessions
