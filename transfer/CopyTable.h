#pragma once
#include <string>

#include "transfer/CopyRules.h"
#include "transfer/RowWriter.h"

namespace qx {

struct RunContext;

// Copies every row of a source table (or of sourceQuery, when not empty) into a target table
// through the run's column map, applying the rules it is handed; every row belongs to `parent`.
void CopyTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable, const CopyRules& rules,
               const std::string& sourceQuery = "", ParentRow parent = {});

}  // namespace qx
