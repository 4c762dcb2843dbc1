// A prepared statement on the connection's handle, finalized when the object
// is destroyed or when the connection closes first.
#pragma once

#include <string>

struct sqlite3_stmt;

namespace pe {

class TZConnection;

class Statement {
public:
    // Prepares the first statement of the text; throws EZSQLException through
    // the result-code check. A text of only blanks and comments prepares no
    // statement: Get() is null.
    Statement(TZConnection& connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* Get() const noexcept { return stmt_; }
    const std::string& Sql() const noexcept { return sql_; }
    TZConnection& Connection() const noexcept { return connection_; }
    // Whether the text after the first statement holds more than the engine
    // skips (blanks, comments, semicolons): another statement, or text that
    // does not compile. Decided by the engine's own prepare of the rest.
    bool TailHoldsMore() const;
    // Finalizes now (also called by the connection when it closes first).
    void Finalize() noexcept;

private:
    TZConnection& connection_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
    std::size_t tail_ = 0;  // where the text after the first statement begins
};

}  // namespace pe
