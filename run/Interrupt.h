#pragma once
#include <string>

namespace qx {

// Ctrl+C, SIGINT, SIGTERM and the like ask the run to stop: the handlers only note the request, the run
// stops at its next safe point (ThrowIfInterrupted) and ends as on any failure, with the old database
// rolled back; a second request ends the program at once. Call before the first database is opened.
// When the system refuses a handler the program can still go on (a run ended from outside leaves both
// databases as they were, only without its report): the text of the warning to show (Windows-1251),
// else empty.
std::string InstallInterruptHandlers();

// The code of the request to stop (the signal's number), or 0. Safe in a handler (RequestInterrupt too).
int InterruptSignal();
void RequestInterrupt(int signal);
void ClearInterrupt();
// The exit code of a program stopped so (128 + the signal's number).
int InterruptExitCode();

// Throws Error with the program's message when a stop was asked for.
void ThrowIfInterrupted();

}  // namespace qx
