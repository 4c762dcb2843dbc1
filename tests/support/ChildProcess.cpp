/*
 * Forks a child and brings its result back to the parent. InChild sends a callable's string
 * through a pipe, while RunProgram replaces the child with another program and can capture its
 * standard output; OutputOfProgram builds on that. Where a pipe is used, the parent closes its
 * write end, drains the rest through ReadAll and only then calls waitpid.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <stdexcept>

namespace pe::test {

namespace {

// Everything written to fd until its writers are gone.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

}  // namespace

std::string InChild(const std::function<std::string()>& body)
{
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        close(out[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            result = std::string("threw: ") + error.what();
        }
        const bool written =
            write(out[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
        // Leaves without running exit handlers or flushing stdio buffers copied from the parent,
        // which would otherwise take effect twice.
        _exit(written ? 0 : 1);
    }
    // With this end still open in the parent, ReadAll would never see end of file. Reading
    // precedes waitpid because a child whose result overfills the pipe blocks in write until
    // somebody reads.
    close(out[1]);
    std::string result = ReadAll(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        result += "|child died with signal " + std::to_string(WTERMSIG(status));
    return result;
}

int RunProgram(const std::vector<std::string>& argv, std::string* output)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int out[2] = {-1, -1};
    if (output && pipe(out) != 0)
        throw std::runtime_error("no pipe");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        if (output) {
            close(out[0]);
            dup2(out[1], STDOUT_FILENO);
            close(out[1]);
        } else {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execvp(args[0], args.data());
        // Reached only when execvp fails; the caller then sees exit status 127, which makes
        // OutputOfProgram throw.
        _exit(127);
    }
    if (output) {
        close(out[1]);
        *output = ReadAll(out[0]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string OutputOfProgram(const std::vector<std::string>& argv)
{
    std::string text;
    if (RunProgram(argv, &text) != 0)
        throw std::runtime_error("the process " + argv.front() + " " + (argv.size() > 1 ? argv[1] : "") +
                                 " failed");
    return text;
}

}  // namespace pe::test
