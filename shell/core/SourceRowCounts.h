#pragma once
#include <cstdint>
#include <vector>

#include "plan/ConversionPhases.h"

namespace qx {

struct RunContext;

// The rows each phase reads from the old database, counted once before the first phase: the weights
// of the run's progress. A table that cannot be counted weighs nothing and is a warning; the run goes on.
std::vector<int64_t> CountSourceRows(RunContext& run, const std::vector<Phase>& phases);

}  // namespace qx
