// Where an error goes that leaves a GTK signal handler or callback. No C++
// exception may unwind through GTK's C code: every handler catches at its
// edge and hands the error here. The application installs its report at
// start-up; until then the error is written to standard error.
#pragma once

#include <exception>
#include <functional>

namespace pe {

using UncaughtErrorHandler = std::function<void(std::exception_ptr)>;

void SetUncaughtErrorHandler(UncaughtErrorHandler handler);
void ReportUncaught(std::exception_ptr error) noexcept;

// Runs body and reports whatever it throws; for use at the edge of every
// signal handler.
template <typename Body>
void GuardEvent(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        ReportUncaught(std::current_exception());
    }
}

} // namespace pe
