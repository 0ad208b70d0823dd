#pragma once
#include <vector>

#include "bench/ConversionTiming.h"

namespace qx::bench {

// The fastest conversion per phase: rows written into the target, seconds, rows/s and the resident
// size at the phase's end; then the total and, when repeated, every run's seconds.
void PrintPhasesWithMemory(const TimedConversions& runs);
// The same with the TCP segments sent per row written instead of the resident size.
void PrintPhasesWithSegments(const TimedConversions& runs);

// The longest stretches the window would have gone without a repaint and without any report.
void PrintStretches(const BenchReporter& reporter);
// The steps that took longest.
void PrintSlowestSteps(const BenchReporter& reporter);

}  // namespace qx::bench
