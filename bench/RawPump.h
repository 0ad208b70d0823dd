#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "db/Connection.h"

namespace qx::bench {

struct TableFigure {
    std::string table;
    int64_t rows = 0;
    double seconds = 0;
    int64_t segments = 0;  // TCP segments the machine sent while the table was written
};

// The engine's own cost of writing what the conversion wrote: copies, table by table, the rows of
// the converted target that a fresh target lacks (its initial rows are recognised by primary key)
// into that fresh target, which carries the same keys, indexes and foreign key. Each table gets one
// prepared select, one prepared insert and one commit; nothing is dropped or deferred. Columns the
// conversion added to the converted target are added to the fresh one first (untimed). Tables go in
// the given order, except that a table referenced by a foreign key goes before the table referring to it.
std::vector<TableFigure> RawPump(const ConnectionParams& converted, const ConnectionParams& fresh,
                                 const std::vector<std::string>& tables);

}  // namespace qx::bench
