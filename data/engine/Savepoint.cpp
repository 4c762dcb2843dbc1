/*
 * Brackets a write with SAVEPOINT, RELEASE and ROLLBACK TO, using statements that a cache prepares
 * once per SQL text. Release keeps the changes or falls back to RollBack, which the destructor
 * also calls. The open_ flag turns every call of RollBack after the savepoint has ended into a
 * no-op.
 */
#include "data/engine/Savepoint.h"

#include "data/base/AsciiChar.h"
#include "data/engine/SqliteApi.h"
#include "data/engine/TZConnection.h"

#include <algorithm>
#include <cassert>

namespace pe {

Statement& StatementCache::Prepared(const std::string& sql)
{
    auto it = statements_.find(sql);
    if (it != statements_.end() && !it->second->Empty())
        return *it->second;
    auto statement = std::make_unique<Statement>(connection_, sql);
    Statement& result = *statement;
    // Replacing a finalized entry destroys the old Statement, and references to it handed out
    // earlier end with it.
    statements_[sql] = std::move(statement);
    return result;
}

namespace {

[[maybe_unused]] bool IsBareName(const std::string& name)
{
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiLetterOrDigit(c) || c == '_'; });
}

}  // namespace

Savepoint::Savepoint(StatementCache& statements, const std::string& name)
    : connection_(statements.Connection()),
      release_((assert(IsBareName(name)), statements.Prepared("RELEASE " + name))),
      rollbackTo_(statements.Prepared("ROLLBACK TO " + name)), rollback_(statements.Prepared("ROLLBACK"))
{
    Statement& open = statements.Prepared("SAVEPOINT " + name);
    // Read before SAVEPOINT runs, because outside a transaction that statement starts one and
    // turns autocommit off.
    startedInAutocommit_ = connection_.InAutocommit();
    open.ExecuteOnce();
    open_ = true;
}

Savepoint::~Savepoint()
{
    RollBack();
}

void Savepoint::Release()
{
    assert(open_);
    const int rc = release_.TryExecuteOnce();
    if (Passes(rc)) {
        open_ = false;
        return;
    }
    // Undone first, because Check throws.
    RollBack();
    connection_.Check(rc);
}

void Savepoint::RollBack() noexcept
{
    if (!open_)
        return;
    open_ = false;
    // Rolling back to the savepoint also undoes what a deferred rule counted
    // inside it, so the release that follows can pass.
    rollbackTo_.TryExecuteOnce();
    const bool released = Passes(release_.TryExecuteOnce());
    // ROLLBACK is kept for a transaction this savepoint began; one that was already open stays
    // open.
    if ((!released || !connection_.InAutocommit()) && startedInAutocommit_)
        rollback_.TryExecuteOnce();
}

}  // namespace pe
