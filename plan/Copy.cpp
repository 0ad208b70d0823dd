/*
 * Turns the plan's copy descriptions into calls of the transfer engine. Each overload replaces the
 * run's column map, looks up the rules by object number and target table, and hands over both. The
 * map travels in the RunContext rather than as an argument, so it must be set before the engine
 * call.
 */
#include "plan/Copy.h"

#include "plan/RuleTable.h"
#include "run/RunContext.h"
#include "transfer/CopyFlatTable.h"
#include "transfer/CopyTable.h"

namespace qx {

namespace {

void SetColumns(RunContext& run, std::span<const ColumnPair> pairs) {
    // Without this the previous copy's pairs would stay in front of the new ones.
    run.columns.Clear();
    for (const ColumnPair& p : pairs) run.columns.Add(p.source, p.target);
}

}  // namespace

void Copy(RunContext& run, std::span<const ColumnPair> pairs, const TableCopy& copy) {
    SetColumns(run, pairs);
    CopyTable(run, copy.sourceTable, copy.targetTable, RulesFor(copy.objectNumber, copy.targetTable), copy.sourceQuery,
              copy.parent);
}

void Copy(RunContext& run, std::span<const ColumnPair> pairs, const FlatCopy& copy) {
    SetColumns(run, pairs);
    CopyFlatTable(run, copy.sourceTable, copy.targetTable, copy.objectNumber,
                  RulesFor(copy.objectNumber, copy.targetTable));
}

void Copy(RunContext& run, std::span<const ColumnPair> pairs, const GroupedCopy& copy) {
    SetColumns(run, pairs);
    CopyGroupedTable(run, copy, RulesFor(copy.objectNumber, copy.targetTable));
}

}  // namespace qx
