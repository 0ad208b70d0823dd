/*
 * Drives a cursor row by row through the column map into the writer, binding the row copy first if
 * needed.
 */
#include "transfer/CopyRows.h"

#include "db/Statement.h"
#include "transfer/RowCopy.h"
#include "transfer/RowWriter.h"

namespace qx {

void CopyRows(Statement& source, RowCopy& row, RowWriter& writer, int currentUserGroupId,
              const std::function<void()>& alsoSet) {
    if (source.Eof()) return;
    if (!row.IsBoundTo(source)) row.Bind(source);
    writer.NameUnreadColumnWith([&row] { return row.FailingColumn(); });
    for (; !source.Eof(); source.Next()) {
        writer.Write({row.Key()}, [&] {
            // Runs before alsoSet, so the caller's values win where both fill the same parameter.
            row.Set(currentUserGroupId);
            if (alsoSet) alsoSet();
            for (std::string& warning : row.CutWarnings(writer.Step())) writer.WarnWhenWritten(std::move(warning));
        });
    }
}

}  // namespace qx
