/*
 * Forks a child that opens its own SQLite connection, runs the SQL and reports one byte, 'y' or
 * 'x', through the ready pipe. The constructor blocks on that byte, so the SQL has finished by the
 * time it returns. The child then waits on the release pipe until Release closes the parent's
 * write end.
 */
#include "OtherProcess.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace pe::test {

OtherProcess::OtherProcess(const std::string& path, const std::string& sql)
{
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork");
    if (pid_ == 0) {
        close(ready[0]);
        // If the child kept this copy, its read below would never reach end of file and Release
        // would hang in waitpid.
        close(release_[1]);
        sqlite3* db = nullptr;
        char result = 'x';
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            result = 'y';
        if (write(ready[1], &result, 1) != 1)
            _exit(1);
        char ignored;
        while (read(release_[0], &ignored, 1) > 0) {
        }
        _exit(0);  // the lock goes with the process
    }
    close(ready[1]);
    close(release_[0]);
    char result = 'x';
    if (read(ready[0], &result, 1) != 1)
        result = 'x';
    close(ready[0]);
    holding_ = result == 'y';
}

OtherProcess::~OtherProcess()
{
    Release();
}

void OtherProcess::Release()
{
    if (pid_ <= 0)
        return;
    close(release_[1]);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace pe::test
