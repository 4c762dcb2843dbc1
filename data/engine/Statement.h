// A prepared statement on the connection's handle, finalized when the object
// is destroyed or when the connection closes first. It steps like a cursor:
// Step() stands it on the next row, whose values Value(i) reads as the
// engine gives them. When it is done, fails, or a use that stopped on a row
// ends (ResetOnExit), it is reset, so that its next use starts afresh.
#pragma once

#include "data/engine/RowReaders.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pe {

class TZConnection;
class Statement;
struct SqliteApi;
// The engine's statement handle, opaque: only the engine folder turns it
// into the library's own type (EngineAccess.h).
struct OpaqueStatement;

// The one result-code check: OK (0), ROW (100) and DONE (101) pass, every
// other code fails (the codes checked against the library's constants where
// the engine is called).
constexpr bool Passes(int resultCode) noexcept
{
    return resultCode == 0 || resultCode == 100 || resultCode == 101;
}
// The code of a step that stands on a row.
constexpr int kRowCode = 100;

// The storage class of a value, numbered as the engine numbers them (checked
// against the library's constants where the engine reads them).
enum class StorageClass : int {
    Integer = 1,
    Real = 2,
    Text = 3,
    Blob = 4,
    Null = 5,
};

// One value of the row a statement stands on, read as the engine gives it:
// the one row type of the engine boundary. Its storage class is read first:
// reading a value as another class converts it in the engine, after which
// its class is no longer told. Valid until the statement steps again or is
// reset.
class ColumnValue {
public:
    // The value of another column of the same row: a loop over a row's
    // values starts from one value and reads the statement only once.
    ColumnValue At(int column) const noexcept { return ColumnValue(readers_, stmt_, column); }
    StorageClass Class() const noexcept
    {
        return static_cast<StorageClass>(readers_.column_type(stmt_, column_));
    }
    bool IsNull() const noexcept { return Class() == StorageClass::Null; }
    std::int64_t Integer() const noexcept { return readers_.column_int64(stmt_, column_); }
    double Real() const noexcept { return readers_.column_double(stmt_, column_); }
    // Every byte of the value as text, zero bytes included (a number as the
    // engine's text of it). Never a null pointer: NULL is "" of no bytes.
    std::string_view Text() const noexcept
    {
        const auto* text = reinterpret_cast<const char*>(readers_.column_text(stmt_, column_));
        if (!text)
            return std::string_view("", 0);
        return std::string_view(text, static_cast<std::size_t>(readers_.column_bytes(stmt_, column_)));
    }
    // Every byte of the value as a BLOB. Never a null pointer: an empty BLOB
    // (which the engine gives as a null pointer) is "" of no bytes.
    std::string_view Blob() const noexcept
    {
        const auto* data = static_cast<const char*>(readers_.column_blob(stmt_, column_));
        if (!data)
            return std::string_view("", 0);
        return std::string_view(data, static_cast<std::size_t>(readers_.column_bytes(stmt_, column_)));
    }

private:
    friend class Statement;
    ColumnValue(const RowReaders& readers, OpaqueStatement* stmt, int column) noexcept
        : readers_(readers), stmt_(stmt), column_(column)
    {
    }

    const RowReaders& readers_;  // the process library's, inline: read once per value
    OpaqueStatement* stmt_;
    int column_;
};

// What the engine says of a result column of a prepared statement. The
// names of the column's origin are empty when the column is no table's
// column (an expression) or the library cannot tell them.
struct ColumnOrigin {
    std::string label;                        // the column's name in the result
    std::string originName;                   // the table column it comes from
    std::string tableName;                    // that column's table
    std::string databaseName;                 // that table's database ("main", "temp", an attached name)
    std::optional<std::string> declaredType;  // nullopt: no declared type (an expression)
};

class Statement {
public:
    // Prepares the first statement of the text; throws EZSQLException through
    // the result-code check. A text of only blanks and comments prepares no
    // statement: Empty() is true.
    Statement(TZConnection& connection, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Whether the text held no statement, or the statement was finalized
    // (the connection closed first).
    bool Empty() const noexcept { return stmt_ == nullptr; }
    const std::string& Sql() const noexcept { return sql_; }
    TZConnection& Connection() const noexcept { return connection_; }
    // Whether the text after the first statement holds more than the engine
    // skips (blanks, comments, semicolons): another statement, or text that
    // does not compile. Decided by the engine's own prepare of the rest.
    bool TailHoldsMore() const;
    // Finalizes now (also called by the connection when it closes first).
    void Finalize() noexcept;

    // Steps to the next row: true when the statement stands on one. When it
    // is done, the statement is reset and false comes back; on an engine
    // error it is reset and the error thrown through the connection's
    // result-code check (EZSQLException with the result code).
    bool Step()
    {
        const int rc = readers_.step(stmt_);
        if (rc == kRowCode)
            return true;
        Finish(rc);
        return false;
    }
    // Runs a statement to its end (rows it gives are passed over) and resets
    // it; an engine error throws through the result-code check.
    void ExecuteOnce();
    // The same without the throw, for the write-back's undo paths that must
    // act before an error is reported: gives the step's result code.
    int TryExecuteOnce() noexcept;
    // Back to before the first row; the bound values stay.
    void Reset() noexcept;

    // Resets the statement when the scope it is made in ends, however it
    // ends: a use that stops on a row leaves the statement ready.
    class ResetGuard {
    public:
        explicit ResetGuard(Statement& statement) noexcept : statement_(statement) {}
        ~ResetGuard() { statement_.Reset(); }
        ResetGuard(const ResetGuard&) = delete;
        ResetGuard& operator=(const ResetGuard&) = delete;

    private:
        Statement& statement_;
    };
    [[nodiscard]] ResetGuard ResetOnExit() noexcept { return ResetGuard(*this); }

    // The values of the row the statement stands on (after Step() gave true).
    ColumnValue Value(int column) const noexcept { return ColumnValue(readers_, stmt_, column); }
    // How many columns a row of the result has; 0 when the library cannot
    // read values (its capabilities say so).
    int ColumnCount() const noexcept;
    // What the engine says of the result column (its names all empty when
    // the library cannot tell a column's origin).
    ColumnOrigin Origin(int column) const;
    // Whether the statement leaves the file as it is; false when the library
    // cannot tell.
    bool IsReadOnly() const noexcept;

    // Binding, counted from 1. Every binding is kept until cleared or bound
    // again; the bytes of a text or BLOB are not copied, so they must stay
    // alive until the statement has run. An engine error throws through the
    // result-code check (a text or BLOB over the engine's size limit with
    // SQLITE_TOOBIG).
    int ParameterCount() const noexcept;  // 0 when the library cannot count them
    void ClearBindings();                 // nothing when the library cannot clear them
    void BindNull(int index);
    void BindInteger(int index, std::int64_t value);
    void BindReal(int index, double value);
    void BindText(int index, std::string_view text);
    void BindBlob(int index, std::string_view data);

private:
    friend class EngineAccess;  // the engine's handle, for the engine folder and the tests

    // After a step that gave no row: resets, and throws when rc is an error.
    void Finish(int rc);

    TZConnection& connection_;
    const SqliteApi& api_;       // the process library's table: the same object while the program runs
    const RowReaders& readers_;  // api_'s step and value readers, called inline
    std::string sql_;
    OpaqueStatement* stmt_ = nullptr;
    std::size_t tail_ = 0;  // where the text after the first statement begins
};

}  // namespace pe
