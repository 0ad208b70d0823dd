#pragma once
#include <string>
#include <vector>

namespace qx {

// The source tables each phase reads, in the order of ConversionRun::AllPhases (the clean-up reads
// none for copying); the run counts their rows once to weigh its progress.
const std::vector<std::vector<std::string>>& SourceTablesByPhase();

// Every table of the new database that the run writes; the report counts their rows before and after.
const std::vector<std::string>& TargetTablesWritten();

}  // namespace qx
