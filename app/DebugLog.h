// The debug log: standard output, or the file named by the last
// "--debug-log=" argument, or else by the environment variable named after
// the executable with "_debuglog" appended. A named file is appended to;
// when it cannot be opened the lines go to standard output.
#pragma once

#include <string>

namespace pe {

class DebugLog {
public:
    static void Configure(int argc, char** argv, const std::string& executableName);
    // Writes the lines (each ends with a line feed) in one go.
    static void Write(const std::string& lines) noexcept;
    // The current call stack, one frame a line.
    static std::string StackTrace();
};

}  // namespace pe
