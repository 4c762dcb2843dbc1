// The write's savepoint: every change of one posted or deleted row runs
// inside it, and either all of it stays or none of it does.
#pragma once

#include "data/engine/Statement.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace pe {

class TZConnection;

// Statements prepared once and kept by their text, for a user that runs the
// same few statements again and again. A statement the connection finalized
// (it closed in between) is prepared again at its next use.
class StatementCache {
public:
    explicit StatementCache(TZConnection& connection) : connection_(connection) {}
    // Prepares at the first use; an engine error throws through the
    // result-code check.
    Statement& Prepared(const std::string& sql);
    TZConnection& Connection() const noexcept { return connection_; }

private:
    TZConnection& connection_;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> statements_;
};

// A savepoint opened by the constructor and rolled back by the destructor
// unless Release() kept its changes. Its statements (the savepoint itself,
// RELEASE, ROLLBACK TO and the ROLLBACK of the whole transaction) are all
// prepared before it opens, so that undoing it can never fail for want of
// a statement.
class Savepoint {
public:
    // name: a bare identifier (letters, digits, '_'), never a value.
    Savepoint(StatementCache& statements, const std::string& name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Keeps the changes. When the engine refuses to release (another
    // program holds the file; a deferred rule of the file, such as a
    // deferred foreign key, fails when the outermost savepoint commits),
    // everything the savepoint did is rolled back and the engine's error is
    // thrown through the result-code check.
    void Release();
    // Undoes whatever was done inside the savepoint and ends it. When it
    // cannot be released (another program holds the file), the whole
    // transaction it began is rolled back, so that nothing stays open.
    void RollBack() noexcept;

private:
    TZConnection& connection_;
    Statement& release_;
    Statement& rollbackTo_;
    Statement& rollback_;
    bool startedInAutocommit_ = true;
    bool open_ = false;
};

}  // namespace pe
