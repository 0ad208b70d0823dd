#pragma once
#include "run/RunReport.h"

namespace qx::bench {

// What the run's own bookkeeping costs as a share of the run: the progress (the source row counts at the
// start plus one call per row copied, timed here on their own with the weights the run took) and the
// report's target row counts before and after.
void PrintRunCosts(const RunReport& report, double runSeconds);

}  // namespace qx::bench
