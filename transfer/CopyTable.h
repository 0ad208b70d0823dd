#pragma once
#include <string>

namespace qx {

struct RunContext;

// Copies every row of a source table (or of sourceQuery, when not empty) into a target table
// through the run's column map, applying the value rules by column name and object number.
void CopyTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable,
               int objectNumber, const std::string& sourceQuery = "");

}  // namespace qx
