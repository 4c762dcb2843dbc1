/*
 * Chooses where debug output goes and writes it there. Configure stores the target in the string
 * behind Path(), and Write opens and closes that file on each call, so no handle stays open
 * between writes. Until Configure runs the path is empty and output goes to standard output.
 */
#include "DebugLog.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pe {

namespace {

std::string& Path()
{
    static std::string path;
    return path;
}

}  // namespace

void DebugLog::Configure(int argc, char** argv, const std::string& executableName)
{
    static const char kOption[] = "--debug-log=";
    std::string path;
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, sizeof kOption - 1) == 0) {
            path = argv[i] + sizeof kOption - 1;
            // Set even for a bare "--debug-log=", so an empty value still overrides the
            // environment variable.
            named = true;
        }
    }
    if (!named) {
        if (const char* fromEnvironment = std::getenv((executableName + "_debuglog").c_str()))
            path = fromEnvironment;
    }
    Path() = path;
}

void DebugLog::Write(const std::string& lines) noexcept
{
    FILE* file = Path().empty() ? nullptr : std::fopen(Path().c_str(), "a");
    FILE* out = file ? file : stdout;
    std::fwrite(lines.data(), 1, lines.size(), out);
    std::fflush(out);
    if (file)
        std::fclose(file);
}

std::string DebugLog::StackTrace()
{
    void* frames[64];
    int count = backtrace(frames, 64);
    std::string trace;
    char** symbols = backtrace_symbols(frames, count);
    // Frame 0 is StackTrace itself, so the listing starts at its caller.
    for (int i = 1; i < count; ++i) {
        trace += "  ";
        if (symbols) {
            trace += symbols[i];
        } else {
            char address[32];
            std::snprintf(address, sizeof address, "%p", frames[i]);
            trace += address;
        }
        trace += '\n';
    }
    std::free(symbols);
    return trace;
}

}  // namespace pe
