#include "ErrorSink.h"

#include <cstdio>

namespace pe {

namespace {

UncaughtErrorHandler& Handler()
{
    static UncaughtErrorHandler handler;
    return handler;
}

} // namespace

void SetUncaughtErrorHandler(UncaughtErrorHandler handler)
{
    Handler() = std::move(handler);
}

void ReportUncaught(std::exception_ptr error) noexcept
{
    try {
        if (Handler()) {
            Handler()(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unhandled error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unhandled error\n");
    }
}

} // namespace pe
