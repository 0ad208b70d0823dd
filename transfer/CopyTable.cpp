#include "transfer/CopyTable.h"

#include <fmt/format.h>

#include "db/Error.h"
#include "run/RunContext.h"
#include "transfer/InsertText.h"
#include "transfer/RowCopy.h"
#include "transfer/TargetSequences.h"

namespace qx {

void CopyTable(RunContext& run, const std::string& sourceTable, const std::string& targetTable, const CopyRules& rules,
               const std::string& sourceQuery) {
    const ColumnMap& map = run.columns;
    CheckColumnMap(map, targetTable);

    const std::string step = sourceTable + " => " + targetTable;
    run.reporter.ShowProgress(step);

    // Only sql12, sql22 and the scratch statement are ours: the caller may be iterating on sql11 and sql21.
    Statement& source = run.sql12;
    Statement& insert = run.sql22;
    source.SetText(sourceQuery.empty() ? fmt::format("select * from {} ", sourceTable) : sourceQuery);
    insert.SetText(InsertText(targetTable, map.TargetColumns));
    source.Close();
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

    int64_t rowsRead = 0;
    if (!source.Eof()) {
        RowCopy row(insert, map, rules);
        row.Bind(source);
        std::string counterText;
        for (int counter = 0; !source.Eof(); ++counter) {
            bool reported = false;  // the reporter's own stop is no failure of the row
            try {
                row.Set(run.CurrentUserGroupId);
                counterText = std::to_string(counter);
                reported = true;
                run.reporter.SetCounter(counterText);
                if (counter % 50 == 0) run.reporter.ProcessMessages();
                reported = false;
                insert.Execute();
                ++rowsRead;
                run.progress.RowCopied();
            } catch (const Error& e) {
                if (reported) throw;
                throw row.Located(e, step, sourceTable, targetTable);
            }
            row.WarnOfCuts(run.reporter, step);
            source.Next();
        }
    }
    source.Close();
    run.report.AddCopy(sourceTable, targetTable, rowsRead);

    if (rules.resetsSequence) ResetGenerator(run, targetTable);
    run.tr2.CommitRetaining();
}

}  // namespace qx
