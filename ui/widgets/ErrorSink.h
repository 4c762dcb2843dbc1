// Where the controls hand an error that escaped a GTK signal handler. No C++
// exception may unwind through GTK's C code, so every handler of the grid and
// the edit box catches at its edge and passes the error here; the application
// installs its uncaught-error report at start-up.
#pragma once

#include <exception>
#include <functional>

namespace pe {

using ErrorHandler = std::function<void(std::exception_ptr)>;

// Installs the handler; an empty function restores the default, which writes
// the message to standard error.
void SetErrorHandler(ErrorHandler handler);

// Hands the error to the installed handler. Never throws: an error thrown by
// the handler itself is written to standard error and dropped.
void ReportUncaught(std::exception_ptr error) noexcept;

// Runs body and reports whatever it throws; for the edge of signal handlers.
template <typename Body> void GuardedCall(Body&& body) noexcept
{
    try {
        body();
    } catch (...) {
        ReportUncaught(std::current_exception());
    }
}

}  // namespace pe
