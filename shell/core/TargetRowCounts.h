#pragma once

namespace qx {

struct RunContext;

// The report's counts of the rows of every table the run writes, taken in the run's own target
// transaction before the first phase and after the last: the rows written are their difference.
// A table that cannot be counted stays uncounted ("?" in the report) and is a warning; the run goes on.
enum class CountMoment { Before, After };
void CountTargetTables(RunContext& run, CountMoment moment);

// The count after the run, with the target transaction rolled back to the last commit: skipped, and
// the report says why, when the run stopped before copying (`countedBefore` false), lost its target,
// or failed on its environment (`environmentFailed`), where every count would fail alike.
void CountTargetTablesAfter(RunContext& run, bool countedBefore, bool environmentFailed);

}  // namespace qx
