/*
 * Repeats the raw pump, keeps the fastest run's tables and compares their rows with what the
 * conversion wrote. A run's time is the sum of its tables' seconds, so RawPump's untimed
 * preparation does not count. The totals are worked out from the kept tables on each call and are
 * not stored.
 */
#include "bench/PumpTiming.h"

#include <fmt/format.h>

#include <iostream>

#include "bench/FigureText.h"

namespace qx::bench {

namespace {

double TotalSeconds(const std::vector<TableFigure>& tables) {
    double seconds = 0;
    for (const TableFigure& f : tables) seconds += f.seconds;
    return seconds;
}

}  // namespace

int64_t TimedPumps::Rows() const {
    int64_t rows = 0;
    for (const TableFigure& f : fastest) rows += f.rows;
    return rows;
}

double TimedPumps::Seconds() const { return TotalSeconds(fastest); }

int64_t TimedPumps::Segments() const {
    int64_t segments = 0;
    for (const TableFigure& f : fastest) segments += f.segments;
    return segments;
}

TimedPumps TimePumps(const ConnectionParams& converted, const ConnectionParams& fresh,
                     const std::vector<std::string>& tables, int repeat, const std::function<void(int)>& prepare) {
    TimedPumps pumps;
    for (int r = 0; r < repeat; ++r) {
        // RawPump fills the target, so without a new one the next run would take the earlier rows
        // for initial ones and skip them wherever a table has a primary key.
        prepare(r);
        std::vector<TableFigure> run = RawPump(converted, fresh, tables);
        const double seconds = TotalSeconds(run);
        // An empty list marks the first run. The test must come before the push_back below, or the
        // first run would be compared with an empty result of 0 seconds and never be kept.
        if (pumps.seconds.empty() || seconds < pumps.Seconds()) pumps.fastest = std::move(run);
        pumps.seconds.push_back(seconds);
    }
    return pumps;
}

bool PrintPumpTables(const TimedPumps& pumps, const std::map<std::string, int64_t>& writtenByConversion,
                     bool withSegments) {
    std::cout << fmt::format("  {:<42} {:>10} {:>9} {:>10}{}\n", "table", "rows", "seconds", "rows/s",
                             withSegments ? SegmentColumnsHeader() : "");
    const auto segmentColumns = [&](int64_t segments, int64_t rows) {
        return withSegments ? SegmentColumns(segments, rows) : std::string();
    };
    bool same = true;
    for (const TableFigure& f : pumps.fastest) {
        const auto written = writtenByConversion.find(f.table);
        // A table the conversion did not write counts as 0 rows, so pumping even one row into it
        // is a difference.
        const int64_t expected = written == writtenByConversion.end() ? 0 : written->second;
        std::string note;
        // If the conversion wrote 120 rows and the pump 118, the row ends with "(the conversion
        // wrote 120)" and the function returns false.
        if (f.rows != expected) {
            note = fmt::format("  (the conversion wrote {})", expected);
            same = false;
        }
        PrintRow(f.table, f.rows, f.seconds, segmentColumns(f.segments, f.rows) + note);
    }
    PrintRow("total", pumps.Rows(), pumps.Seconds(), segmentColumns(pumps.Segments(), pumps.Rows()));
    if (pumps.seconds.size() > 1) std::cout << "  runs (seconds): " << Joined(pumps.seconds) << "\n";
    return same;
}

}  // namespace qx::bench
