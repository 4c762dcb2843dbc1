// A second process with its own connection to a database file: it runs SQL
// and keeps whatever lock that leaves until it is released or destroyed.
#pragma once

#include <string>
#include <sys/types.h>

namespace pe::test {

class OtherProcess {
public:
    OtherProcess(const std::string& path, const std::string& sql);
    ~OtherProcess();
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // Whether the SQL ran without error (so the lock is held).
    bool Holding() const { return holding_; }
    // Ends the process; its lock goes with it.
    void Release();

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holding_ = false;
};

}  // namespace pe::test
