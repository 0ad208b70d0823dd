#pragma once
#include <initializer_list>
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

// "COLUMN = value" of the row a cursor stands on, for RowPlace::key; "?" for a value that cannot be read.
std::string KeyOf(Statement& row, std::initializer_list<std::string_view> columns);

// The values a statement's parameters carry, named as the parameters; `written`, when given, names the
// only ones that write a column, since an update's condition writes nothing.
std::vector<WrittenValue> WrittenValues(Statement& write, std::initializer_list<std::string_view> written = {});

// The failure of one row as the operator reads it: the failure's own text first, then the step, the
// source table and the row's key, and the columns of `table` that refused it, each with why.
Error RowRefused(const Error& failure, const RowPlace& place, const std::string& table,
                 const std::vector<RefusingColumn>& columns);

// The same for a row that `write` failed to put into `targetTable`: the refusing columns are found
// now, from the values its parameters carry (`written` as above).
Error RowRefused(const Error& failure, const RowPlace& place, Statement& write, const std::string& targetTable,
                 std::initializer_list<std::string_view> written = {});

// Writes one row of a loop: `setValues` puts the row's values into the parameters of `write`, which then
// runs. A failure of either is told as RowRefused for the row `place()` names, built only then; one of
// `write` also names the columns of `targetTable` that refused their values.
template <typename SetValues, typename Place>
void WriteRow(Statement& write, const std::string& targetTable, SetValues&& setValues, Place&& place,
              std::initializer_list<std::string_view> written = {}) {
    try {
        setValues();
    } catch (const Error& e) {
        // A value of the old row could not be read: the parameters hold part of the last row, so no
        // column of the new table is blamed.
        throw RowRefused(e, place(), targetTable, {});
    }
    try {
        write.Execute();
    } catch (const Error& e) {
        throw RowRefused(e, place(), write, targetTable, written);
    }
}

}  // namespace qx
