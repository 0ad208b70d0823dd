#pragma once
#include <string>
#include <vector>

namespace qx {

// Every table of the new database that the run writes; the report counts their rows before and after.
const std::vector<std::string>& TargetTablesWritten();

// Every generator of the new database the run draws from or moves, as the system table keeps it.
const std::vector<std::string>& TargetGeneratorsDrawn();

}  // namespace qx
