#include "transfer/CopyFlatTable.h"

#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/InsertText.h"
#include "transfer/RowCopy.h"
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
    insert.SetText(InsertText(targetTable, map.TargetColumns, true));
    source.Close();
    source.Execute();

    int64_t rowsRead = 0;
    if (!source.Eof()) {
        RowCopy row(insert, map, rules);
        row.Bind(source);
        Field group = insert.Param("GRP_ID");
        while (!source.Eof()) {
            run.reporter.StopPoint();
            try {
                group.SetInteger(groupId);
                row.Set(run.CurrentUserGroupId);
                insert.Execute();
            } catch (const Error& e) {
                throw row.Located(e, targetTable, sourceTable, targetTable);
            }
            ++rowsRead;
            row.WarnOfCuts(run.reporter, targetTable);
            source.Next();
        }
    }
    source.Close();
    run.report.AddCopy(sourceTable, targetTable, rowsRead);

    if (rules.resetsSequence) ResetGenerator(run, targetTable);
    run.tr2.CommitRetaining();
}

}  // namespace qx
