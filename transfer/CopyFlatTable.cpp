/*
 * Copies one table in a single pass, with every row filed under the same group. The group is
 * looked up before any row is read, so a missing one stops the copy before it writes. Rows then go
 * from the source cursor through the column map and the rules into a batching writer, and the
 * commit comes last.
 */
#include "transfer/CopyFlatTable.h"

#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/CopyRows.h"
#include "transfer/InsertText.h"
#include "transfer/RowCopy.h"
#include "transfer/RowWriter.h"
#include "transfer/TargetSequences.h"

namespace qx {

void CopyFlatTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable, int objectNumber,
                   const CopyRules& rules) {
    const ColumnMap& map = run.columns;
    CheckColumnMap(map, targetTable);

    run.reporter.ShowProgress(targetTable);

    Statement& groups = run.sql21;
    groups.Run(fmt::format("select GRP_ID from GRP where OBJ_ID = {}", objectNumber));
    if (groups.Eof()) {
        // Rows without a group would be invisible in the program; better to stop here.
        groups.Close();
        throw Error(ToCp1251(fmt::format("В таблице GRP нет группы для объекта {} (таблица {})", objectNumber,
                                         targetTable)));
    }
    const int groupId = groups.Column(0).AsInteger();
    groups.Close();

    Statement& source = run.sql12;
    Statement& insert = run.sql22;
    source.SetText(fmt::format("select * from {} ", sourceTable));
    // The last argument adds GRP_ID, which the column map need not list; the callback given to
    // CopyRows fills it for each row.
    insert.SetText(InsertText(targetTable, map.TargetColumns, true));
    source.Close();
    source.Execute();

    RowWriter writer(run, insert, {targetTable, sourceTable, targetTable, KeyColumns(map), {}},
                     {.showsCounter = true, .ticksProgress = true, .batches = true});
    if (!source.Eof()) {
        RowCopy row(insert, map, rules);
        Field group = insert.Param("GRP_ID");
        CopyRows(source, row, writer, run.CurrentUserGroupId, [&] { group.SetInteger(groupId); });
    }
    // With batching on, rows may still be waiting in the writer, so they go out before the report,
    // the generator reset and the commit.
    writer.Flush();
    source.Close();
    run.report.AddCopy(sourceTable, targetTable, writer.RowsGiven());

    if (rules.resetsSequence) ResetGenerator(run, targetTable);
    run.tr2.CommitRetaining();
}

}  // namespace qx
