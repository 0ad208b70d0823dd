#pragma once
#include <string>
#include <vector>

#include "db/Variant.h"

namespace qx {

class Field;

// The old row a written row comes from, by the values of its key columns.
struct RowKey {
    Variant first{}, second{};
};

// A key value of the row a cursor stands on, for a RowKey; the text "?" when it cannot be read.
Variant KeyValue(const Field& column);

// Where a writer's rows come from and go to, as the operator finds them.
struct WriterPlace {
    std::string step;                     // the copy's step (Windows-1251)
    std::string sourceTable;              // the old table the rows are read from
    std::string targetTable;              // the new table written
    std::vector<std::string> keyColumns;  // the old key columns the RowKey's values belong to; none: a table of one row
    std::vector<std::string> written;     // parameters that write a column (an update's condition does not); none: all
};

}  // namespace qx
