#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bench/BenchReporter.h"
#include "bench/PhaseClock.h"
#include "run/RunReport.h"
#include "shell/core/RunSettings.h"

namespace qx::bench {

// One conversion with its own reporter and clock, timed from connect to end.
struct ConversionTiming {
    BenchReporter reporter;
    PhaseClock clock{reporter};
    RunReport report;
    double seconds = 0;
    int64_t segments = 0;  // TCP segments the machine sent during the run
};

// The conversion run several times: the fastest run, and every run's seconds in order.
struct TimedConversions {
    std::unique_ptr<ConversionTiming> fastest;
    std::vector<double> seconds;
};

// Runs the whole conversion as the window runs it, `repeat` times; `prepare(run)` is called before each
// run (counted from 0) to put the databases it starts from in place. The benchmark's counting between
// the phases is left out of the seconds and the segments.
TimedConversions TimeConversions(const RunSettings& settings, int repeat, const std::function<void(int)>& prepare);

}  // namespace qx::bench
