#pragma once
#include <string>

#include "transfer/CopyRules.h"

namespace qx {

struct RunContext;

// Copies every row of a single-level classifier under the object's group in GRP, applying the
// rules it is handed.
void CopyFlatTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable, int objectNumber,
                   const CopyRules& rules);

}  // namespace qx
