// Records the text of every statement that reaches the engine on a
// connection's SQLite handle (sqlite3_trace_v2, SQLITE_TRACE_STMT, through the
// loaded function table). Attach it before Connect to see the statements of
// the open; it follows the connection through closes and re-opens. Destroy it
// before the connection.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

namespace pe {
class TZConnection;
}

namespace pe::test {

class StatementLog {
public:
    explicit StatementLog(TZConnection& connection);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    // Statement texts in the order they started running.
    const std::vector<std::string>& Statements() const noexcept { return statements_; }
    void Clear() noexcept { statements_.clear(); }
    // Whether the loaded library lets the log see anything at all.
    bool Available() const noexcept;

private:
    void Attach(sqlite3* handle);
    static int OnTrace(unsigned type, void* context, void* statement, void* text);

    TZConnection& connection_;
    std::vector<std::string> statements_;
};

}  // namespace pe::test
