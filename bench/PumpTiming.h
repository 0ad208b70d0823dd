#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/RawPump.h"

namespace qx::bench {

// The raw pump run several times: the tables of the fastest run, and every run's seconds in order.
struct TimedPumps {
    std::vector<TableFigure> fastest;
    std::vector<double> seconds;

    int64_t Rows() const;
    double Seconds() const;  // of the fastest run
    int64_t Segments() const;
};

// Runs the raw pump `repeat` times; `prepare(run)` is called before each run (counted from 0) to put a
// fresh target in place.
TimedPumps TimePumps(const ConnectionParams& converted, const ConnectionParams& fresh,
                     const std::vector<std::string>& tables, int repeat, const std::function<void(int)>& prepare);

// Per table of the fastest run the rows, seconds and rows/s (and the TCP segments sent per row when asked),
// noting each table whose rows differ from what the conversion wrote into it; then the total and, when
// repeated, every run's seconds. Returns whether every table got the rows the conversion wrote.
bool PrintPumpTables(const TimedPumps& pumps, const std::map<std::string, int64_t>& writtenByConversion,
                     bool withSegments);

}  // namespace qx::bench
