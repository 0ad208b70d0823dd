#pragma once

namespace qx {

// SIGINT and SIGTERM ask the run to stop: the handlers only note the signal, the run stops at its
// next safe point (ThrowIfInterrupted) and ends as on any failure, with the old database rolled back.
// Also keeps the client library from shutting the connections down on those signals itself.
// Call before the first database is opened.
void InstallInterruptHandlers();

// The signal that asked to stop, or 0. Safe to call from a signal handler (RequestInterrupt too).
int InterruptSignal();
void RequestInterrupt(int signal);
void ClearInterrupt();

// Throws Error with the program's message when a stop was asked for.
void ThrowIfInterrupted();

}  // namespace qx
