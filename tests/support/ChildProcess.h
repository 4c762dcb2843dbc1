// Work done in a forked child process, for tests and benchmarks that must
// not let what they do (a crash, a mount, a change of user, a measured peak
// of memory) reach the process that runs them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pe::test {

// Runs body in a forked child and returns what it returned, or
// "threw: <message>" when it threw; "|child died with signal N" is appended
// when the child did not end by itself. The child never returns into the
// caller.
std::string InChild(const std::function<std::string()>& body);

// Runs a program with the given arguments (argv[0] first, looked up in PATH
// when it holds no "/") to its end. Its standard output goes into *output;
// without output, its standard output and error are thrown away. Returns its
// exit status, or -1 when it did not end by itself; throws when no process
// can be made.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

// What a program wrote to standard output; throws when it does not end with
// status 0.
std::string OutputOfProgram(const std::vector<std::string>& argv);

}  // namespace pe::test
