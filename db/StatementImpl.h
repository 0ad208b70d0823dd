#pragma once
// The inside of a Statement, for the database layer's own files only.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/ClientApi.h"
#include "db/Descriptor.h"
#include "db/FieldNames.h"
#include "db/InputRow.h"
#include "db/OutputRow.h"
#include "db/ReadAhead.h"
#include "db/Statement.h"

namespace qx {

// The first line of a statement, for messages.
inline std::string Beginning(const std::string& text) {
    std::string line = text.substr(0, std::min(text.find_first_of("\r\n"), std::size_t{120}));
    return line.size() < text.size() ? line + "..." : line;
}

struct Statement::Impl {
    isc_stmt_handle handle = 0;
    bool prepared = false;
    int type = 0;  // isc_info_sql_stmt_*
    bool cursorOpen = false;
    bool atEnd = true;
    int64_t rowsAffected = -1;
    bool rowsAffectedPending = false;

    Descriptor columns;
    OutputRow row;
    Descriptor markers;
    InputRow inputs;
    FieldNames names;  // the columns' and parameters' names

    std::optional<qx::ReadAhead> ahead;  // set while a thread reads the rows ahead
};

}  // namespace qx
