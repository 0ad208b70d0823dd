#pragma once

namespace qx::bench {

// Resident memory of this process in megabytes, from /proc/self/status (0 when unreadable).
double CurrentResidentMB();  // VmRSS
double PeakResidentMB();     // VmHWM: the highest VmRSS since start or since the last reset

// Starts a new peak from the current resident size, so that a later phase is measured on its own.
// Returns false when the system does not allow it; the peak then counts from the start.
bool ResetPeakResident();

}  // namespace qx::bench
