/*
 * Prints the tables and summary lines for timed conversions. Both phase tables read the fastest
 * run's PhaseClock and share the layout of PrintRow, differing only in the columns appended. The
 * stretch and step lines come from a BenchReporter, whose Windows-1251 step texts are converted to
 * UTF-8 on the way out.
 */
#include "bench/ConversionFigures.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>

#include "bench/FigureText.h"
#include "db/Encoding.h"

namespace qx::bench {

namespace {

// A single run's time already stands in the total row, so the list appears only from two runs on.
void PrintRuns(const std::vector<double>& seconds) {
    if (seconds.size() > 1) std::cout << "  runs (seconds): " << Joined(seconds) << "\n";
}

}  // namespace

// Needs at least one finished run, because the fastest one is dereferenced without a check.
void PrintPhasesWithMemory(const TimedConversions& runs) {
    const ConversionTiming& fastest = *runs.fastest;
    std::cout << fmt::format("  {:<42} {:>10} {:>9} {:>10} {:>8}\n", "phase", "rows", "seconds", "rows/s", "RSS MB");
    for (const PhaseFigure& f : fastest.clock.Figures())
        PrintRow(f.name, f.rows, f.seconds, fmt::format(" {:>8.1f}", f.residentMB));
    // The seconds cover the whole run and not the sum of the phases, so time spent outside the
    // phases, such as connecting, shows up only here.
    PrintRow("total (connect to end)", fastest.clock.RowsWritten(), fastest.seconds);
    PrintRuns(runs.seconds);
}

void PrintPhasesWithSegments(const TimedConversions& runs) {
    const ConversionTiming& fastest = *runs.fastest;
    std::cout << fmt::format("  {:<42} {:>10} {:>9} {:>10}{}\n", "phase", "rows", "seconds", "rows/s",
                             SegmentColumnsHeader());
    for (const PhaseFigure& f : fastest.clock.Figures())
        PrintRow(f.name, f.rows, f.seconds, SegmentColumns(f.segments, f.rows));
    const int64_t rows = fastest.clock.RowsWritten();
    // These segments are also the whole run's, so they can exceed the sum of the rows above.
    PrintRow("total (connect to end)", rows, fastest.seconds, SegmentColumns(fastest.segments, rows));
    PrintRuns(runs.seconds);
}

void PrintStretches(const BenchReporter& reporter) {
    const auto& norepaint = reporter.LongestWithoutRepaint();
    const auto& noreport = reporter.LongestWithoutReport();
    std::cout << fmt::format("  longest stretch without a repaint: {:.2f} s (step \"{}\")\n", norepaint.seconds,
                             ToUtf8(norepaint.step));
    std::cout << fmt::format("  longest stretch without any report: {:.2f} s (step \"{}\")\n", noreport.seconds,
                             ToUtf8(noreport.step));
}

void PrintSlowestSteps(const BenchReporter& reporter) {
    // The map is ordered by step text, so the pairs are turned round to put the seconds first for
    // sorting.
    std::vector<std::pair<double, std::string>> steps;
    for (const auto& [step, seconds] : reporter.StepSeconds()) steps.emplace_back(seconds, step);
    // Sorting through reverse iterators leaves the largest seconds at the front.
    std::sort(steps.rbegin(), steps.rend());
    std::cout << "  slowest steps:";
    // Shows at most six steps; with fewer, it shows them all.
    for (size_t i = 0; i < steps.size() && i < 6; ++i)
        std::cout << fmt::format("{} {:.2f} s \"{}\"", i == 0 ? "" : ",", steps[i].first, ToUtf8(steps[i].second));
    std::cout << "\n";
}

}  // namespace qx::bench
