/*
 * Stateless conversions of single values; the "+" tests match the whole string, so "+ " counts as
 * unset.
 */
#include "transfer/ValueRules.h"

#include "db/DateTime.h"

namespace qx {

std::string PlusToFlag(const std::string& value) { return value == "+" ? "1" : "0"; }

int PlusToPriority(const std::string& value) { return value == "+" ? 1 : 2; }

// Only null is replaced; a non-date value passes through unchanged.
Variant NullDateToDefault(const Variant& value) {
    if (IsNull(value)) return DateTime::FromDate(2000, 1, 1);
    return value;
}

}  // namespace qx
