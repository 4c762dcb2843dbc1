#include "data/engine/Savepoint.h"

#include "data/base/Exceptions.h"
#include "data/engine/ConnectionFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace pe {
namespace {

// Every case reads the file back with a second connection: what a savepoint
// keeps is on disk, what it drops is not, and the connection is never left
// inside a transaction.
class SavepointTest : public test::ConnectedTest {
protected:
    void SetUp() override
    {
        Connect("savepoint.db", "CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                "CREATE TABLE c (id INTEGER PRIMARY KEY, p INTEGER"
                                "  REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"
                                "INSERT INTO p VALUES (1);");
        cache_ = std::make_unique<StatementCache>(*connection_);
    }

    void Run(const std::string& sql) { cache_->Prepared(sql).ExecuteOnce(); }

    std::string ChildIds() const
    {
        std::string ids;
        for (const auto& row : test::QuerySql(path_, "SELECT id FROM c ORDER BY id"))
            ids += test::Concat({ids.empty() ? "" : ",", row[0].value_or("NULL")});
        return ids;
    }

    std::unique_ptr<StatementCache> cache_;
};

TEST_F(SavepointTest, KeepsItsChangesOnlyWhenReleased)
{
    enum class End { Release, LeaveScope, Throw, RollBack };
    struct Case {
        const char* what;
        End end;
        const char* kept;
    };
    const Case cases[] = {
        {"released", End::Release, "10,11"},
        {"left without a release", End::LeaveScope, ""},
        {"left by an exception", End::Throw, ""},
        {"rolled back, then left", End::RollBack, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ExecSql(path_, "DELETE FROM c");
        try {
            Savepoint savepoint(*cache_, "pe_test");
            Run("INSERT INTO c VALUES (10, 1)");
            Run("INSERT INTO c VALUES (11, 1)");
            if (c.end == End::Release)
                savepoint.Release();
            if (c.end == End::RollBack)
                savepoint.RollBack();
            if (c.end == End::Throw)
                throw std::runtime_error("step failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(c.kept, ChildIds());
        EXPECT_TRUE(connection_->InAutocommit());
    }
}

TEST_F(SavepointTest, DeferredRuleFailingAtTheReleaseRollsEverythingBack)
{
    // The connection enforces the file's foreign keys from its opening.
    {
        Savepoint savepoint(*cache_, "pe_test");
        Run("INSERT INTO c VALUES (10, 1)");
        Run("INSERT INTO c VALUES (11, 99)");  // no parent 99: the deferred rule fails at the end
        EXPECT_THROW(savepoint.Release(), EZSQLException);
    }
    EXPECT_EQ("", ChildIds());
    EXPECT_TRUE(connection_->InAutocommit());
    // The connection is usable again at once.
    Savepoint next(*cache_, "pe_test");
    Run("INSERT INTO c VALUES (12, 1)");
    next.Release();
    EXPECT_EQ("12", ChildIds());
}

}  // namespace
}  // namespace pe
