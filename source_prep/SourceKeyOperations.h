#pragma once
#include <string>

namespace qx {

struct RunContext;

// Runs a clean-up statement on sql11 and counts the rows it changed for the run's report.
void RunCounted(RunContext& run, const std::string& sql);

// Moves key firstKey to freshKey, then oldKey to firstKey; user references that match no user
// fall back to user 1.
void RenumberKey(RunContext& run, const std::string& tableName, const std::string& keyColumn, int oldKey,
                 int firstKey, int freshKey);
// Advances a source generator by one and returns the new value. Given the table the generator feeds,
// a value not above the table's highest key is replaced by the one after that key, and the
// generator is moved there. Every move is noted in run.sourceGeneratorMoves.
int NextSourceId(RunContext& run, const std::string& generatorName, const std::string& tableName = {},
                 const std::string& keyColumn = {});
// Gives every referring row that names a parent but no child a not-specified child of that parent;
// the new children's keys come from the generator named as the child's key column, set first to the
// highest key in use. Every move of the generator is noted in run.sourceGeneratorMoves.
void MergeReferencePair(RunContext& run, const std::string& childTable, const std::string& childKeyColumn,
                        const std::string& parentTable, const std::string& linkColumn,
                        const std::string& referringTable);

}  // namespace qx
