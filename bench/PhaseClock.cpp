/*
 * Puts a timer and a row count around each phase of a conversion. Wrap returns phases that call
 * the original action between Resume and Pause of the reporter, then Count compares the target's
 * tables with the previous count. The time and segments spent counting are summed separately so
 * that the caller can subtract them. The wrapped phases point back to this object, which must
 * outlive them.
 */
#include "bench/PhaseClock.h"

#include <fmt/format.h>

#include "bench/FigureText.h"
#include "bench/ResidentMemory.h"
#include "bench/TargetCatalog.h"
#include "bench/TcpSegments.h"
#include "db/Encoding.h"

namespace qx::bench {

using Clock = std::chrono::steady_clock;

std::vector<Phase> PhaseClock::Wrap(std::vector<Phase> phases) {
    std::vector<Phase> wrapped;
    for (size_t i = 0; i < phases.size(); ++i) {
        // A phase without a name is numbered from 1, so the third becomes "phase 3".
        const std::string name = phases[i].name.empty() ? fmt::format("phase {}", i + 1) : ToUtf8(phases[i].name);
        auto timed = [this, i, name, action = phases[i].action](RunContext& run) {
            // Only the first phase needs a starting count; each later one is compared with the
            // count made at the end of the phase before.
            if (i == 0) Count(run);
            const int64_t segmentsBefore = TcpSegmentsSent();
            reporter_.Resume();
            const Clock::time_point start = Clock::now();
            action(run);
            const double seconds = Seconds(Clock::now() - start);
            reporter_.Pause();
            const int64_t segments = TcpSegmentsSent() - segmentsBefore;
            // Seconds and segments are already fixed here, so the queries made by Count stay out
            // of the phase's figures.
            figures_.push_back({name, Count(run), seconds, CurrentResidentMB(), segments});
        };
        wrapped.emplace_back(phases[i].name, timed, phases[i].sourceTables, phases[i].readOnServer);
    }
    return wrapped;
}

int64_t PhaseClock::RowsWritten() const {
    int64_t rows = 0;
    for (const PhaseFigure& f : figures_) rows += f.rows;
    return rows;
}

int64_t PhaseClock::Count(RunContext& run) {
    const int64_t segmentsBefore = TcpSegmentsSent();
    const Clock::time_point start = Clock::now();
    const std::map<std::string, int64_t> now = CountRows(run.db2, run.tr2);
    int64_t added = 0;
    for (const auto& [table, rows] : now) {
        const auto before = counts_.find(table);
        if (before == counts_.end()) continue;  // the first count
        // A table going from 10 to 25 rows adds 15; one that shrinks gives a negative number and
        // lowers the phase's total.
        const int64_t gained = rows - before->second;
        if (gained == 0) continue;
        // Must be tested before written_ gains the table, or the table would never enter the write
        // order.
        if (!written_.count(table)) writeOrder_.push_back(table);
        written_[table] += gained;
        added += gained;
    }
    counts_ = now;
    countingSeconds_ += Seconds(Clock::now() - start);
    countingSegments_ += TcpSegmentsSent() - segmentsBefore;
    return added;
}

}  // namespace qx::bench
