#pragma once
#include <string>

#include "transfer/CopyRules.h"

namespace qx {

struct RunContext;

// A two-level classifier of the old database and the target table its children go to. linkColumn names
// both the parent's key and the child's reference to it.
struct GroupedCopy {
    std::string parentTable, childTable, targetTable;
    int objectNumber;
    std::string childOrderColumn, parentNameColumn, linkColumn;
};

// Turns every parent row into a group under the object's root group and copies its children into
// the target table under that group, applying the rules it is handed.
void CopyGroupedTable(RunContext& run, const GroupedCopy& copy, const CopyRules& rules);

// The GRP_ID of the object's root group (GRP_LFT = 1).
int GetRootGrp(RunContext& run, int objectNumber);
// Files the row of key 0 of the table under the object's root group.
void AttachToRootGrp(RunContext& run, const std::string& targetTable, const std::string& keyColumn,
                     int objectNumber);

}  // namespace qx
