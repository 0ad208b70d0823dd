#pragma once

namespace qx {

struct RunContext;

// Marks both databases as under conversion (-1), uncommitted: the old database's mark goes with its
// rollback at the end, the new database's with the first commit, until the final mark replaces it.
void WriteUnderConversionMarks(RunContext& run);

}  // namespace qx
