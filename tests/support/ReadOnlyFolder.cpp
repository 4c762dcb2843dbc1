/*
 * Forks through InChild, makes the folder read-only for that child alone, and runs the body only
 * after an attempt to open playlist.db for writing has failed.
 */
#include "ReadOnlyFolder.h"

#include "ChildProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pe::test {

std::string RunWithReadOnlyFolder(const std::string& folder, const std::function<std::string()>& body)
{
    return InChild([&]() -> std::string {
        // The private remount keeps these mounts from spreading to the parent's namespace. Binding
        // the folder onto itself makes it a mount point, which the read-only remount needs.
        bool readOnly =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        // The group changes first, since after setuid the process may no longer change it.
        if (!readOnly)
            readOnly = chmod(folder.c_str(), 0755) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
        const int probe = readOnly ? open((folder + "/playlist.db").c_str(), O_RDWR) : 0;
        if (!readOnly || probe >= 0)
            return "skip: the folder could not be made read-only (" + std::string(strerror(errno)) + ")";
        return body();
    });
}

}  // namespace pe::test
