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

// Where a row is, in the operator's words: "CONTACTS => CONT: запись IDCONTACTS = 7 таблицы CONTACTS".
std::string PlaceText(const RowPlace& place);

// The values a statement's parameters carry, named as the parameters; `written`, when given, names the
// only ones that write a column, since an update's condition writes nothing.
std::vector<WrittenValue> WrittenValues(Statement& write, const std::vector<std::string>& written = {});

// A row the new database refused, located: the failure as it came, and where the row is.
struct LocatedRow {
    Error failure;
    // The step, the source table and the row's key, and the columns that refused it, each with why:
    // "CONTACTS => CONT: запись IDCONTACTS = 7 таблицы CONTACTS, колонка CONT_NAME таблицы CONT: ..."
    std::string where;
    // Why the conversion's own clean-up made the row, which the old database never had; empty for a
    // row of the old database.
    std::string madeByCleanup{};

    // The failure as the run ends with it: the failure's own text first, then where, then what to do.
    Error Message() const;
};

// Locates the failure of one row: `columns` are those of `table` that refused it.
LocatedRow RowRefused(const Error& failure, const RowPlace& place, const std::string& table,
                      const std::vector<RefusingColumn>& columns);

// The same for a row that `write` failed to put into `targetTable`: the refusing columns are found
// now, from the values its parameters carry (`written` as above).
LocatedRow RowRefused(const Error& failure, const RowPlace& place, Statement& write, const std::string& targetTable,
                      const std::vector<std::string>& written = {});

}  // namespace qx
