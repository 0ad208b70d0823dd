#pragma once
#include <functional>
#include <string>
#include <vector>

#include "db/Variant.h"
#include "transfer/TargetColumns.h"

namespace qx {

class Statement;

// Questions put to the engine about the values of a refused row, through `st`, writing nothing: the
// engine's own rules answer, so its message needs no parsing. Each throws when the engine will not
// take the question itself.

// Whether the engine takes `value` as the column's type (CAST).
bool TakesAsType(Statement& st, const DeclaredColumn& column, const Variant& value);
// Whether a check's condition is false for the values `bind` sets into its parameters.
bool BreaksCondition(Statement& st, const std::string& condition, const std::function<void(Statement&)>& bind);
// Whether `table` holds a row whose `columns` have the `values` (matched by position).
bool HoldsRow(Statement& st, const std::string& table, const std::vector<std::string>& columns,
              const std::vector<Variant>& values);

}  // namespace qx
