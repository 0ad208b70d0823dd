#pragma once
#include <string>

namespace qx {

struct RunContext;

// Moves the generator of a target table (T_ID) to the table's highest key.
void ResetGenerator(RunContext& run, const std::string& targetTable);
// Advances a target generator by one and returns the new value.
int NextTargetId(RunContext& run, const std::string& generatorName);

}  // namespace qx
