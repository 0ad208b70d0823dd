#pragma once
#include <string>

#include "db/Variant.h"

namespace qx {

// "+" marks a set flag in the old schema.
std::string PlusToFlag(const std::string& value);  // "1" for "+", else "0"
int PlusToPriority(const std::string& value);      // 1 for "+", else 2
// A missing date becomes 1 January 2000.
Variant NullDateToDefault(const Variant& value);

}  // namespace qx
