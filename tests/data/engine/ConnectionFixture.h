// A program connection on a test's own file.
#pragma once

#include "data/engine/DriverManager.h"
#include "data/engine/SqliteLibrary.h"
#include "data/engine/TZConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pe::test {

// Opens a program connection on the file.
inline void OpenConnection(TZConnection& connection, const std::string& path)
{
    RegisterDatabaseDrivers();
    connection.SetProtocol("sqlite-3");
    connection.SetDatabase(path);
    connection.Connect();
}

// A test whose file is made by sql, with a program connection to it; the
// library is loaded afresh for each test, also when the tests share one
// process.
class ConnectedTest : public ::testing::Test {
protected:
    void Connect(const std::string& fileName, const std::string& sql)
    {
        SqliteLibrary::UnloadProcessLibrary();
        path_ = dir_.File(fileName);
        ExecSql(path_, sql);
        connection_ = std::make_unique<TZConnection>(nullptr);
        OpenConnection(*connection_, path_);
    }

    TempDir dir_;
    std::string path_;
    std::unique_ptr<TZConnection> connection_;
};

}  // namespace pe::test
