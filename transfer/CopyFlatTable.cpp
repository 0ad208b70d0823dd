#include "transfer/CopyFlatTable.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

#include "db/Encoding.h"
#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/InsertText.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

struct FlatColumn {
    bool emptyForNull;  // a refusal reason must have a name, even an empty one
    Field source;
    Field target;
};

}  // namespace

void CopyFlatTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable,
                   int objectNumber) {
    const ColumnMap& map = run.columns;
    if (map.SourceColumns.size() > map.TargetColumns.size())
        throw Error(ToCp1251(fmt::format("Таблица {}: в списке колонок источника больше имён, чем в списке цели",
                                         targetTable)));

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
        std::vector<FlatColumn> columns;
        columns.reserve(map.SourceColumns.size());
        for (size_t i = 0; i < map.SourceColumns.size(); ++i)
            columns.push_back({map.SourceColumns[i] == "Otkaz", source.Column(map.SourceColumns[i]),
                               insert.Param(map.TargetColumns[i])});
        Field group = insert.Param("GRP_ID");
        std::optional<Field> templateType;  // deal types: every one is of template type 3
        if (objectNumber == 42) templateType = insert.Param("WRK_TMPL_TYPE_ID");

        while (!source.Eof()) {
            group.SetInteger(groupId);
            for (FlatColumn& c : columns) {
                const Variant value = c.source.AsVariant();
                if (c.emptyForNull && IsNull(value))
                    c.target.SetText("");
                else
                    c.target.SetVariant(value);
            }
            if (templateType) templateType->SetInteger(3);
            insert.Execute();
            ++rowsRead;
            source.Next();
        }
    }
    source.Close();
    run.report.AddCopy(sourceTable, targetTable, rowsRead);

    ResetGenerator(run, targetTable);
    run.tr2.CommitRetaining();
}

}  // namespace qx
