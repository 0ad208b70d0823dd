#include "transfer/CopyTable.h"

#include <fmt/format.h>

#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/CopyRows.h"
#include "transfer/InsertText.h"
#include "transfer/RowCopy.h"
#include "transfer/RowWriter.h"
#include "transfer/ShortTextInRows.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

constexpr int kInlineNoteBytes = 1024;

}  // namespace

void CopyTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable, const CopyRules& rules,
               const std::string& sourceQuery, ParentRow parent) {
    const ColumnMap& map = run.columns;
    CheckColumnMap(map, targetTable);

    const std::string step = sourceTable + " => " + targetTable;
    run.reporter.ShowProgress(step);

    // Only sql12, sql22 and the scratch statement are ours: the caller may be iterating on sql11 and sql21.
    Statement& source = run.sql12;
    Statement& insert = run.sql22;
    // Most notes are short: they come inside the rows rather than by a blob read each.
    SetCopySelect(run, source, sourceQuery.empty() ? fmt::format("select * from {} ", sourceTable) : sourceQuery,
                  kInlineNoteBytes);
    insert.SetText(InsertText(targetTable, map.TargetColumns));
    source.Execute();
    // The old rows are fetched ahead while the new ones are written; whatever way the copy ends, the
    // reading stops before anyone ends the old database's transaction.
    source.ReadAhead();
    struct CloseOnExit {
        Statement& statement;
        ~CloseOnExit() {
            try {
                statement.Close();
            } catch (...) {
            }
        }
    } closeSource{source};

    RowWriter writer(run, insert, {step, sourceTable, targetTable, KeyColumns(map), {}},
                     {.showsCounter = true, .ticksProgress = true, .batches = true});
    writer.BelongTo(parent);
    RowCopy row(insert, map, rules);
    CopyRows(source, row, writer, run.CurrentUserGroupId);
    writer.Flush();
    source.Close();
    run.report.AddCopy(sourceTable, targetTable, writer.RowsGiven());

    if (rules.resetsSequence) ResetGenerator(run, targetTable);
    run.tr2.CommitRetaining();
}

}  // namespace qx
