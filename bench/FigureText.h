#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::bench {

// How the benchmark writes its figures.
double Seconds(std::chrono::steady_clock::duration d);
std::string Rate(int64_t rows, double seconds);          // rows/s, "-" for nothing to divide
double PerRow(int64_t segments, int64_t rows);           // 0 for no rows
// " SEGMENTS SEGMENTS/ROW" as columns after PrintRow's, "-" per row for no rows.
std::string SegmentColumns(int64_t segments, int64_t rows);
std::string SegmentColumnsHeader();
std::string Joined(const std::vector<double>& seconds);  // "1.23, 1.30"

// One line of a table of rows, seconds and rows/s, with `extra` columns appended.
void PrintRow(const std::string& name, int64_t rows, double seconds, const std::string& extra = "");

}  // namespace qx::bench
