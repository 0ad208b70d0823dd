#pragma once
#include <span>
#include <string>

#include "transfer/CopyGroupedTable.h"
#include "transfer/RowWriter.h"

namespace qx {

struct RunContext;

// One entry of a step's column map: the source column read and the target column written.
struct ColumnPair {
    std::string source;
    std::string target;
};

// The copies as the plan calls them: which tables, and which object's rules apply.
struct TableCopy {
    std::string sourceTable, targetTable;
    int objectNumber;
    std::string sourceQuery = "";  // empty: the whole source table
    ParentRow parent = {};         // the row every copied row belongs to, if any
};
struct FlatCopy {
    std::string sourceTable, targetTable;
    int objectNumber;
};

// Each sets the run's column map to the pairs, in their order (the insert's column order), and
// calls the engine's copy with the rules of the target object.
void Copy(RunContext& run, std::span<const ColumnPair> pairs, const TableCopy& copy);
void Copy(RunContext& run, std::span<const ColumnPair> pairs, const FlatCopy& copy);
void Copy(RunContext& run, std::span<const ColumnPair> pairs, const GroupedCopy& copy);

}  // namespace qx
