#pragma once
#include <cstdint>
#include <string>

#include "db/Variant.h"

namespace qx {

// How a value of any type reads as what a reader asks for. NULL reads as 0, empty text, 0, 0 and
// 30 December 1899; text is parsed (a whole number for integers); fractions are cut toward zero.
// A value that cannot be converted throws Error.
int64_t ToInt64(const Variant& value);
std::string ToText(const Variant& value);
Currency ToCurrency(const Variant& value);
double ToDouble(const Variant& value);
DateTime ToDateTime(const Variant& value);

}  // namespace qx
