/*
 * Formats durations, rates and segment counts, and prints the table rows shared by the conversion
 * and pump figures.
 */
#include "bench/FigureText.h"

#include <fmt/format.h>

#include <iostream>

namespace qx::bench {

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 1000 rows in 4 s give "250"; no rows, or no measurable time, give "-" and avoid a division by
// zero.
std::string Rate(int64_t rows, double seconds) {
    if (rows == 0 || seconds <= 0) return "-";
    return fmt::format("{:.0f}", rows / seconds);
}

// The cast keeps the fraction: 3 segments for 2 rows are 1.5.
double PerRow(int64_t segments, int64_t rows) { return rows ? static_cast<double>(segments) / rows : 0.0; }

std::string SegmentColumns(int64_t segments, int64_t rows) {
    return fmt::format(" {:>10} {:>13}", segments, rows ? fmt::format("{:.1f}", PerRow(segments, rows)) : "-");
}

// The widths must match those in SegmentColumns, or the headings drift from their figures.
std::string SegmentColumnsHeader() { return fmt::format(" {:>10} {:>13}", "segments", "segments/row"); }

std::string Joined(const std::vector<double>& seconds) {
    std::string text;
    for (const double s : seconds) text += fmt::format("{}{:.2f}", text.empty() ? "" : ", ", s);
    return text;
}

void PrintRow(const std::string& name, int64_t rows, double seconds, const std::string& extra) {
    std::cout << fmt::format("  {:<42} {:>10} {:>9.2f} {:>10}{}\n", name, rows, seconds, Rate(rows, seconds), extra);
}

}  // namespace qx::bench
