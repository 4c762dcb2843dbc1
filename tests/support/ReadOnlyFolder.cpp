#include "ReadOnlyFolder.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pe::test {

std::string RunWithReadOnlyFolder(const std::string& folder, const std::function<std::string()>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return "skip: no pipe";
    const pid_t pid = fork();
    if (pid < 0)
        return "skip: no fork";
    if (pid == 0) {
        close(out[0]);
        std::string result;
        bool readOnly =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        if (!readOnly)
            readOnly = chmod(folder.c_str(), 0755) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        const int probe = readOnly ? open((folder + "/playlist.db").c_str(), O_RDWR) : 0;
        if (!readOnly || probe >= 0)
            result = "skip: the folder could not be made read-only (" + std::string(strerror(errno)) + ")";
        else
            result = body();
        if (write(out[1], result.data(), result.size()) < 0)
            _exit(1);
        _exit(0);
    }
    close(out[1]);
    std::string result;
    char buffer[512];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

}  // namespace pe::test
