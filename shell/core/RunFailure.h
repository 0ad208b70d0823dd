#pragma once
#include <exception>
#include <string>

namespace qx {

// Runs one action of the run's end; the first failure is kept and the next actions still run.
template <typename Action>
void Guarded(std::exception_ptr& firstFailure, Action action) {
    try {
        action();
    } catch (...) {
        if (!firstFailure) firstFailure = std::current_exception();
    }
}

// The text of a failure, for the report.
std::string FailureText(std::exception_ptr failure);

// What leaves the run is always Error, so the window and the console show its text.
[[noreturn]] void RethrowAsError(std::exception_ptr failure);

}  // namespace qx
