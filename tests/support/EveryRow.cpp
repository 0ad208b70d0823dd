/*
 * Reads the names of the non-system tables from the database catalogue, runs a full select on each
 * one through a second statement, and collects the rows as table-prefixed lines, sorted at the
 * end.
 */
#include "support/EveryRow.h"

#include <algorithm>

#include "db/Connection.h"
#include "db/Statement.h"
#include "db/Transaction.h"
#include "support/RowText.h"

namespace qx::test {

std::vector<std::string> EveryRow(Connection& db, Transaction& tr) {
    Statement tables(db, tr);
    // The cursor over the table names stays open while each table is read, so the row queries need
    // a statement of their own.
    Statement rows(db, tr);
    std::vector<std::string> result;
    tables.Run("select trim(rdb$relation_name) from rdb$relations "
               "where rdb$system_flag = 0 and rdb$view_blr is null order by 1");
    for (; !tables.Eof(); tables.Next()) {
        const std::string table = tables.Column(0).AsText();
        // dialect 1 has no quoted names
        for (const auto& row : QueryRows(rows, "select * from " + table)) result.push_back(table + "|" + Joined(row));
    }
    tables.Close();
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace qx::test
