// A prepared statement on the connection's handle, finalized when the object
// is destroyed or when the connection closes first.
#pragma once

#include <string>

struct sqlite3_stmt;

namespace pe {

class TZConnection;

class Statement {
public:
    // Prepares the text; throws EZSQLException through the result-code check.
    // tail receives the text left after the first statement when not null.
    Statement(TZConnection& connection, const std::string& sql, std::string* tail = nullptr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const noexcept { return stmt_; }
    const std::string& Sql() const noexcept { return sql_; }
    TZConnection& Connection() const noexcept { return connection_; }
    // Finalizes now (also called by the connection when it closes first).
    void Finalize() noexcept;

private:
    TZConnection& connection_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace pe
