#include "bench/RunCosts.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <iostream>

#include "bench/FigureText.h"
#include "run/RunProgress.h"

namespace qx::bench {

namespace {

struct ProgressCost {
    int64_t rows = 0;
    double perRowSeconds = 0;
};

// The same number of row calls as the copy loops made, with the weights the run took.
ProgressCost MeasureProgressCost(const RunReport& report) {
    ProgressCost cost;
    for (const auto& [table, t] : report.targetTables) cost.rows += t.rowsRead;
    SilentReporter silent;
    RunProgress progress(silent);
    progress.Start({cost.rows});
    progress.BeginPhase(0);
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < cost.rows; ++i) {
        progress.RowCopied();
        asm volatile("" ::: "memory");  // one call per row, as in the loop, not folded into one
    }
    cost.perRowSeconds = Seconds(std::chrono::steady_clock::now() - start);
    return cost;
}

}  // namespace

void PrintRunCosts(const RunReport& report, double runSeconds) {
    const ProgressCost cost = MeasureProgressCost(report);
    std::cout << fmt::format(
        "  progress: source row counts {:.3f} s + progress per row {:.4f} s ({} rows) = {:.2f} % of the run\n",
        report.progressCountingSeconds, cost.perRowSeconds, cost.rows,
        100 * (report.progressCountingSeconds + cost.perRowSeconds) / runSeconds);
    const double reportCounting = report.countingSeconds - report.progressCountingSeconds;
    std::cout << fmt::format("  report: target row counts before and after {:.3f} s = {:.2f} % of the run\n",
                             reportCounting, 100 * reportCounting / runSeconds);
}

}  // namespace qx::bench
