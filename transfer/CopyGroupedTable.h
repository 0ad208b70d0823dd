#pragma once
#include <string>

namespace qx {

struct RunContext;

// Turns every parent row into a group under the object's root group and copies its children
// into the target table under that group.
void CopyGroupedTable(RunContext& run, const std::string& parentTable, const std::string& childTable,
                      const std::string& targetTable, int objectNumber, const std::string& childOrderColumn,
                      const std::string& parentNameColumn, const std::string& linkColumn);

// The GRP_ID of the object's root group (GRP_LFT = 1).
int GetRootGrp(RunContext& run, int objectNumber);
// Files the row of key 0 of the table under the object's root group.
void AttachToRootGrp(RunContext& run, const std::string& targetTable, const std::string& keyColumn,
                     int objectNumber);

}  // namespace qx
