#pragma once
#include <string>

namespace qx {

struct RunContext;

// Copies every row of a single-level classifier under the object's group in GRP.
void CopyFlatTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable,
                   int objectNumber);

}  // namespace qx
