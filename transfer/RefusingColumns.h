#pragma once
#include <string>
#include <vector>

#include "db/Variant.h"

namespace qx {

class Connection;
class Transaction;

// A value that a refused row was to write into a column.
struct WrittenValue {
    std::string column;  // letter case does not matter
    Variant value;
};

// A column that refused its value, and why, in the operator's words (Windows-1251).
struct RefusingColumn {
    std::string column;
    std::string why;
};

// After the engine refused a row of `table`: the columns whose declared type, length, NOT NULL, check,
// unique key or foreign key the row's values break. What each column declares is read from the system tables, and
// the engine is asked whether it takes each value as its column's type, only now, so the rows that go
// in cost nothing. Empty when no value breaks a rule or the system tables cannot be read.
std::vector<RefusingColumn> RefusingColumns(Connection& db, Transaction& tr, const std::string& table,
                                            const std::vector<WrittenValue>& values);

}  // namespace qx
