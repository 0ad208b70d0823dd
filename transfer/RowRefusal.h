#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "db/Error.h"
#include "db/Statement.h"
#include "transfer/RefusingColumns.h"

namespace qx {

// Where a row that failed comes from, as the operator finds it in the old database.
struct RowPlace {
    std::string step;         // the copy's step (Windows-1251)
    std::string sourceTable;  // the table the row was read from
    std::string key;          // its key: "IDSDELKA = 17"; empty for a table of one row
};

// The values a statement's parameters carry, named as the parameters; `written`, when given, names the
// only ones that write a column, since an update's condition writes nothing.
std::vector<WrittenValue> WrittenValues(Statement& write, const std::vector<std::string>& written = {});

// The failure of one row as the operator reads it: the failure's own text first, then the step, the
// source table and the row's key, and the columns of `table` that refused it, each with why.
Error RowRefused(const Error& failure, const RowPlace& place, const std::string& table,
                 const std::vector<RefusingColumn>& columns);

// The same for a row that `write` failed to put into `targetTable`: the refusing columns are found
// now, from the values its parameters carry (`written` as above).
Error RowRefused(const Error& failure, const RowPlace& place, Statement& write, const std::string& targetTable,
                 const std::vector<std::string>& written = {});

}  // namespace qx
