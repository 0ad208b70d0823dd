#pragma once

namespace qx {

struct RunContext;

// The report's counts of the rows of every table the run writes, taken in the run's own target
// transaction before the first phase and after the last: the rows written are their difference.
// A table that cannot be counted stays uncounted ("?" in the report) and is a warning; the run goes on.
enum class CountMoment { Before, After };
void CountTargetTables(RunContext& run, CountMoment moment);

}  // namespace qx
