/*
 * Keeps one process-wide handler for caught exceptions and falls back to standard error while none
 * is installed or when the handler itself throws.
 */
#include "ui/widgets/ErrorSink.h"

#include <cstdio>
#include <utility>

namespace pe {

namespace {

ErrorHandler& InstalledHandler()
{
    static ErrorHandler handler;
    return handler;
}

void WriteToStderr(std::exception_ptr error) noexcept
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled error of unknown kind\n");
    }
}

}  // namespace

void SetErrorHandler(ErrorHandler handler)
{
    InstalledHandler() = std::move(handler);
}

void ReportUncaught(std::exception_ptr error) noexcept
{
    ErrorHandler& handler = InstalledHandler();
    if (!handler) {
        WriteToStderr(error);
        return;
    }
    try {
        handler(error);
    } catch (...) {
        // The reported error goes first, as the handler may have failed before showing it;
        // current_exception() is the handler's own.
        WriteToStderr(error);
        WriteToStderr(std::current_exception());
    }
}

}  // namespace pe
